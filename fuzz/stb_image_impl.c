/* The stb_image decoder, built into the image fuzz target with the sanitizers and coverage on. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
