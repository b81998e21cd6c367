#pragma once

#include <cstdint>

// The colour transforms a prepared spot list mixes through: Lab (D50) to the target's RGB for
// display results, and the process colour of an image's process channels to Lab. Built while
// the list is prepared, in one thread; afterwards only applied, from any number of threads at
// once (the transforms keep no cache).
class SpotTransforms
{
public:
    SpotTransforms() = default;
    ~SpotTransforms();
    SpotTransforms(const SpotTransforms&) = delete;
    SpotTransforms& operator=(const SpotTransforms&) = delete;

    // Lab to the RGB of the profile at path, relative colorimetric; sRGB when the path is empty
    // or names no usable RGB profile. False when no transform could be made.
    bool setTarget(const char* path);
    // The process profile's device values (0..1) to Lab (D50) at a rendering intent (0..3; 4 is
    // relative colorimetric with black-point compensation). False, with no process transform,
    // when the path names no usable device profile.
    bool setProcess(const char* path, short intent);
    void clearProcess();

    bool hasTarget() const { return target != nullptr; }
    bool hasProcess() const { return process != nullptr; }
    int processChannels() const { return channels; }

    // n pixels of L*, a*, b* doubles to n pixels of four 16-bit words (R, G, B and one unused).
    void labToRgb(const double* lab, std::uint16_t* rgb, int n) const;
    // n pixels of processChannels() floats to n pixels of L*, a*, b* doubles.
    void processToLab(const float* values, double* lab, int n) const;

private:
    void* target = nullptr;
    void* process = nullptr;
    int channels = 0;
};
