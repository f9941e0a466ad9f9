// The device manager library; its director, camera facade and accessory bases follow.
namespace Devanta {
int version()
{
    return 2;
}
} // namespace Devanta
