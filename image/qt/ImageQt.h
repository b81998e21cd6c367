#pragma once

class Image;
class QImage;

// Takes a picture Qt decoded (null when it could not) into image as 8-bit RGB; false, with a
// debug message, when there is none or it is not of 32-bit pixels.
bool takeQtPicture(const QImage& picture, Image& image);
