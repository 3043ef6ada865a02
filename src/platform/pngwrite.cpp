/*
 * Writes and reads 8-bit RGB images through libpng, with rows packed at three bytes a pixel. Both
 * directions create the libpng structs, do the work under a setjmp and then release structs and
 * file on one common path. Success is recorded only after the last libpng call that can fail.
 */
#include "platform/pngwrite.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

bool PLAT_writepng(const char* path, const uint8_t* rgb, uint32_t width, uint32_t height) {
    if (!path || !rgb || width == 0 || height == 0) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // Built before setjmp: a libpng error jumps back there, and a vector constructed after it
    // would be jumped over without its destructor.
    std::vector<png_const_bytep> rows(height);
    for (uint32_t y = 0; y < height; y++) rows[y] = rgb + size_t(y) * width * 3;
    bool ok = false;
    // With no error handlers given, libpng reports an error by returning here a second time with a
    // non-zero value; ok is then still false and control falls through to the clean-up.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 6);
        png_set_compression_strategy(png, 0);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                     PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        png_write_rows(png, const_cast<png_bytepp>(rows.data()), height);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the condition so that the file is closed even after a failed write; it
    // also flushes, so a full disk may show only here.
    return std::fclose(file) == 0 && ok;
}

bool PLAT_readpng(const char* path, uint8_t* rgb, uint32_t width, uint32_t height) {
    FILE* file = path && rgb ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        // No conversion is set up, so the file must match exactly: a larger image would run past
        // the caller's width x height x 3 bytes.
        if (png_get_image_width(png, info) == width && png_get_image_height(png, info) == height &&
            png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
            for (uint32_t y = 0; y < height; y++) png_read_row(png, rgb + size_t(y) * width * 3, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}
