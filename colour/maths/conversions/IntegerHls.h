#pragma once

// Integer HLS of 8-bit RGB (every value 0..255; the hue circle is 0..255, 85 per third), and of
// 16-bit RGB through it. Inputs outside their range are taken as the nearest end.

// 16-bit R, G, B to 16-bit H, S, L (in that order), on the 8-bit model (values / 257).
void RGB2HSLa(const unsigned short rgb[3], unsigned short hsl[3]);
void rgb_to_hls(int r, int g, int b, unsigned char* h, unsigned char* l, unsigned char* s);
void hls_to_rgb(int h, int l, int s, unsigned char* r, unsigned char* g, unsigned char* b);
