#pragma once

// Scaffolding: replaced by the distortion shaper.
class DistortionShaper
{
public:
    DistortionShaper() = default;
};
