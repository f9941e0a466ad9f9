/*
 * Stores a contour's points in a QList with a separate origin, and derives every area-based
 * measurement from one pass of momentsOf over the closed polygon. Area, centre of gravity and the
 * equivalent ellipse all read the same Moments. A polygon whose signed area is near zero therefore
 * falls back, for all three, to the plain mean and covariance of its points. Perimeter and
 * bounding box work on the stored points directly, and only getPointArray adds the origin.
 */
#include "VnSCSequence.h"

#include <algorithm>
#include <cmath>

namespace {

// Half-way values round up, the same on both sides of zero.
int roundHalfUp(double aValue)
{
    // Adding 0.5 before the floor makes 2.5 give 3 and -2.5 give -2, instead of rounding away from
    // zero.
    return int(std::floor(aValue + 0.5));
}

// The centre, and the central second moments normalised by the area: theMu20 is the variance along
// x, theMu02 along y, and theMu11 the covariance.
struct Moments
{
    double theArea = 0.0; // signed, by the orientation of the points
    double theCx = 0.0;
    double theCy = 0.0;
    double theMu20 = 0.0;
    double theMu02 = 0.0;
    double theMu11 = 0.0;
};

// Area moments of the polygon by Green's theorem; with no area, the moments of the points.
Moments momentsOf(const QList<QPoint>& aPoints)
{
    Moments m;
    const qsizetype n = aPoints.size();
    double a = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double x0 = aPoints[i].x(), y0 = aPoints[i].y();
        // The modulo wraps the last point back to the first, so the closing edge is always part of
        // the sums.
        const double x1 = aPoints[(i + 1) % n].x(), y1 = aPoints[(i + 1) % n].y();
        const double cross = x0 * y1 - x1 * y0;
        a += cross;
        sx += (x0 + x1) * cross;
        sy += (y0 + y1) * cross;
        sxx += (x0 * x0 + x0 * x1 + x1 * x1) * cross;
        syy += (y0 * y0 + y0 * y1 + y1 * y1) * cross;
        sxy += (x0 * y1 + 2.0 * x0 * y0 + 2.0 * x1 * y1 + x1 * y0) * cross;
    }
    m.theArea = a / 2.0;
    if (std::abs(m.theArea) > 1e-9) {
        // Dividing by the signed area cancels the sign of the sums, so clockwise and anticlockwise
        // orders give the same centre and moments. For (0,0),(10,0),(10,10),(0,10): a = 200, area
        // 100, cx = 5, and mu20 = 100/3 - 25 = 8.33, which is 10^2/12.
        m.theCx = sx / (6.0 * m.theArea);
        m.theCy = sy / (6.0 * m.theArea);
        m.theMu20 = sxx / (12.0 * m.theArea) - m.theCx * m.theCx;
        m.theMu02 = syy / (12.0 * m.theArea) - m.theCy * m.theCy;
        m.theMu11 = sxy / (24.0 * m.theArea) - m.theCx * m.theCy;
        return m;
    }
    // Collinear, repeated or single points give the mean and population covariance of the points
    // instead. An empty list gives all zeros.
    m.theArea = 0.0;
    if (n == 0)
        return m;
    for (const QPoint& p : aPoints) {
        m.theCx += p.x();
        m.theCy += p.y();
    }
    m.theCx /= double(n);
    m.theCy /= double(n);
    for (const QPoint& p : aPoints) {
        const double dx = p.x() - m.theCx, dy = p.y() - m.theCy;
        m.theMu20 += dx * dx;
        m.theMu02 += dy * dy;
        m.theMu11 += dx * dy;
    }
    m.theMu20 /= double(n);
    m.theMu02 /= double(n);
    m.theMu11 /= double(n);
    return m;
}

} // namespace

VnSCSequence::VnSCSequence() = default;

VnSCSequence::VnSCSequence(int aPointNum, int anElementSize)
{
    Q_UNUSED(anElementSize);
    // A negative count gives an empty sequence, and the element size plays no part in the storage.
    thePoints.resize(std::max(aPointNum, 0));
}

VnSCSequence::VnSCSequence(const VnSCSequence& anOther) = default;
VnSCSequence& VnSCSequence::operator=(const VnSCSequence& anOther) = default;
VnSCSequence::~VnSCSequence() = default;

bool VnSCSequence::putPoint(int anIndex, int aX, int aY)
{
    // An index equal to the count appends, so points can be filled in order from an empty
    // sequence; any gap is refused.
    if (anIndex < 0 || anIndex > thePoints.size())
        return false;
    if (anIndex == thePoints.size())
        thePoints.append(QPoint(aX, aY));
    else
        thePoints[anIndex] = QPoint(aX, aY);
    return true;
}

bool VnSCSequence::getPoint(int anIndex, int& aX, int& aY) const
{
    if (anIndex < 0 || anIndex >= thePoints.size())
        return false;
    aX = thePoints[anIndex].x();
    aY = thePoints[anIndex].y();
    return true;
}

QPolygon VnSCSequence::getPointArray(bool aWithOrigin) const
{
    QPolygon polygon(thePoints);
    if (aWithOrigin)
        polygon.translate(theOrigin);
    return polygon;
}

void VnSCSequence::clear()
{
    thePoints.clear();
    theOrigin = QPoint();
}

double VnSCSequence::calculateArea() const
{
    return std::abs(momentsOf(thePoints).theArea);
}

double VnSCSequence::calculatePerimeter(bool aClosed) const
{
    const qsizetype n = thePoints.size();
    double length = 0.0;
    for (qsizetype i = 1; i < n; ++i)
        length += std::hypot(double(thePoints[i].x() - thePoints[i - 1].x()),
                             double(thePoints[i].y() - thePoints[i - 1].y()));
    // With two points the closing edge retraces the only edge: (0,0),(3,4) gives 5 open and 10
    // closed. Fewer than two points give 0.
    if (aClosed && n > 1)
        length += std::hypot(double(thePoints[0].x() - thePoints[n - 1].x()),
                             double(thePoints[0].y() - thePoints[n - 1].y()));
    return length;
}

QPoint VnSCSequence::calculateCoG() const
{
    if (thePoints.isEmpty())
        return QPoint();
    const Moments m = momentsOf(thePoints);
    return QPoint(roundHalfUp(m.theCx), roundHalfUp(m.theCy));
}

QRect VnSCSequence::calculateBoundingRect() const
{
    if (thePoints.isEmpty())
        return QRect();
    return QPolygon(thePoints).boundingRect();
}

bool VnSCSequence::calculateEllipse(QPoint& aCentre, QSize& anAxes, double& anAngle) const
{
    if (thePoints.isEmpty())
        return false;
    const Moments m = momentsOf(thePoints);
    // half + spread and half - spread are the eigenvalues of the covariance matrix, the variances
    // along the main and the minor axis.
    const double half = (m.theMu20 + m.theMu02) / 2.0;
    const double spread = std::sqrt((m.theMu20 - m.theMu02) * (m.theMu20 - m.theMu02) / 4.0 + m.theMu11 * m.theMu11);
    // An ellipse with half-axes a and b has the normalised moments a^2/4 and b^2/4 along them.
    const double major = 4.0 * std::sqrt(std::max(half + spread, 0.0));
    // Clamping at zero stops rounding error from taking the root of a negative. The 10 by 10
    // square has both eigenvalues 8.33, so both axes are 4 * sqrt(8.33) = 11.55, rounded to 12.
    const double minor = 4.0 * std::sqrt(std::max(half - spread, 0.0));
    aCentre = QPoint(roundHalfUp(m.theCx), roundHalfUp(m.theCy));
    anAxes = QSize(roundHalfUp(major), roundHalfUp(minor));
    // atan2 keeps the angle within -90 .. 90 degrees. With mu11 = 0 and equal variances, atan2(0,
    // 0) gives 0, so a round shape reports angle 0.
    anAngle = 0.5 * std::atan2(2.0 * m.theMu11, m.theMu20 - m.theMu02) * 180.0 / M_PI;
    return true;
}
