// NV21 frames from and to JPEG files. A failure is thrown as a line for the user.
#pragma once

#include <string>

#include "examples/scene.h"

/// Reads a 4:2:0 file of even width and height.
scene::Frame readJpeg(const std::string& path);

void writeJpeg(const scene::Frame& frame, const std::string& path);
