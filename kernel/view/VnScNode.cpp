/*
 * Couples a curve node's two control points and packs node states into bytes. coupledControl()
 * gives where the opposite control goes when one is moved. encodeNodeStates() and
 * decodeNodeStates() use three bytes per node: grabbed part, selected flag and kind.
 */
#include "VnScNode.h"

#include "VnViewGeometry.h"

#include <cmath>

namespace {

// The angle of a vertical tangent, as the node coupling has always used it.
constexpr double kScNodeQuarterTurn = 1.5707963267948;

} // namespace

QPoint VnScNodeRules::coupledControl(const QPoint& aMoved, const QPoint& anAnchor, const QPoint& anOther, int aKind,
                                     bool aRelative)
{
    // With aRelative the points are offsets from the anchor and so is the result. Any kind but
    // symmetric or smooth leaves the other point unchanged, as does a smooth node whose moved
    // point lies on the anchor.
    const QPoint d = aRelative ? aMoved : aMoved - anAnchor;
    const QPoint o = aRelative ? anOther : anOther - anAnchor;
    QPoint offset = o;
    if (aKind == NodeSymmetric) {
        offset = -d;
    } else if (aKind == NodeSmooth && !d.isNull()) {
        // The far side of the anchor on the moved point's line, at the other point's old distance.
        const double length = std::sqrt(double(qint64(o.x()) * o.x() + qint64(o.y()) * o.y()));
        double angle = 0.0;
        if (d.x() != 0)
            angle = std::atan(double(d.y()) / double(d.x()));
        else
            angle = d.y() > 0 ? kScNodeQuarterTurn : -kScNodeQuarterTurn;
        // Example: d = (3, 4) with other length 5 takes the else branch: ceil(-3.5) = -3 and
        // ceil(-4.5) = -4, giving (-3, -4).
        if (d.x() < 0)
            offset = QPoint(VnViewGeometry::roundHalfUp(std::cos(angle) * length),
                            VnViewGeometry::roundHalfUp(std::sin(angle) * length));
        else
            offset = QPoint(int(std::ceil(-std::cos(angle) * length - 0.5)),
                            int(std::ceil(-std::sin(angle) * length - 0.5)));
    }
    return aRelative ? offset : anAnchor + offset;
}

QByteArray VnScNodeRules::encodeNodeStates(const QVector<NodeState>& aStates)
{
    QByteArray bytes;
    bytes.reserve(3 * aStates.size());
    // Only the kind is kept; each node is written ungrabbed (-1) and unselected (0).
    for (const NodeState& state : aStates)
        bytes.append(char(-1)).append(char(0)).append(char(state.kind));
    return bytes;
}

QVector<NodeState> VnScNodeRules::decodeNodeStates(const QByteArray& aBytes)
{
    // Trailing bytes short of a full triple are ignored.
    QVector<NodeState> states(aBytes.size() / 3);
    for (qsizetype i = 0; i < states.size(); ++i) {
        states[i].grabbedPart = qint8(aBytes[3 * i]);
        states[i].selected = aBytes[3 * i + 1] != 0;
        states[i].kind = qint8(aBytes[3 * i + 2]);
    }
    return states;
}
