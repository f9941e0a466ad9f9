#pragma once
class VnImage
{
public:
    VnImage() = default;
};
