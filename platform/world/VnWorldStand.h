#pragma once

#include <QList>
#include <QPointF>
#include <QVariantMap>
#include <QVector3D>

#include <mutex>

class VnWorldClock;

// Configuration of the virtual microscope stand.
struct VnWorldStandConfig
{
    double x = 0.0, y = 0.0, z = 0.0; // start position, micrometres
    double xySpeed = 2000.0;          // micrometres per second; 0 moves at once
    double zSpeed = 200.0;
    int filterCount = 6;      // filter wheel positions 1 .. filterCount
    int filter = 1;           // start position
    int shutterCount = 2;     // shutters 1 .. shutterCount, all open at start
    int lightShutter = 1;     // the shutter in the camera's light path (0: none)
    QList<QVector3D> filters; // red, green, blue transmission per position (missing: clear)
    QVariantMap properties;   // the stand library's own values (its README says which it reads)
};

// The stand of the device world: XY stage, Z drive, filter wheel and shutters. Moves take time on
// the world clock at the configured speeds (so a stepped clock holds a move until the test moves
// time on); everything can be read from any thread while another moves it.
class VnWorldStand
{
public:
    explicit VnWorldStand(const VnWorldClock& aClock);

    void configure(const VnWorldStandConfig& aConfig);
    VnWorldStandConfig getConfig() const;

    // Starts a move to the target (from where the stage is now); a new move replaces one under way.
    void moveXY(double aX, double aY);
    void moveZ(double aZ, double aSpeedFactor = 1.0);
    // One axis of the stage alone, at the configured speed times aSpeedFactor (> 0); the other
    // axis goes on with its own move. Motorised stands drive their axes one by one.
    void moveX(double aX, double aSpeedFactor = 1.0);
    void moveY(double aY, double aSpeedFactor = 1.0);
    // Where the stage is now, part way along a move.
    QPointF getXY() const;
    double getZ() const;
    QPointF getTargetXY() const;
    double getTargetZ() const;
    bool isXYMoving() const;
    bool isZMoving() const;
    // The world time (us) at which the current moves end.
    qint64 getXYArrival() const;
    qint64 getZArrival() const;

    // Filter positions count from 1; false (nothing changes) for one the wheel lacks.
    bool setFilter(int aPosition);
    int getFilter() const;
    // Transmission of the filter in place, red, green, blue.
    QVector3D getFilterTransmission() const;
    // Shutters count from 1; false for one the stand lacks.
    bool setShutter(int aShutter, bool anOpen);
    bool isShutterOpen(int aShutter) const;
    // Light reaches the camera (the light-path shutter is open).
    bool isLightOn() const;

private:
    // Each axis keeps its own start and arrival, so that one axis can be sent on alone.
    struct Move
    {
        double from[2] = {0.0, 0.0};
        double to[2] = {0.0, 0.0};
        qint64 start[2] = {0, 0};
        qint64 arrival[2] = {0, 0};
    };
    void position(const Move& aMove, qint64 aNow, double* anOut, int aCount) const;
    static void startMove(Move& aMove, const double* aFrom, const double* aTo, int aCount, double aSpeed, qint64 aNow);
    void moveAxis(int anAxis, double aTarget, double aSpeedFactor);

    const VnWorldClock& theClock;
    mutable std::mutex theLock;
    VnWorldStandConfig theConfig;
    Move theXY;
    Move theZ;
    int theFilter = 1;
    QList<bool> theShutters;
};
