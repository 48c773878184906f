#pragma once

#include "Raster.h"

// One studio light set-up shared by every picture: a large soft key light from the upper left, a weak
// cool fill from the lower right, and a room around them that metal surfaces reflect.
namespace artgen
{
    struct Material
    {
        RGB albedo;               // diffuse colour (linear)
        float specular = 0.0f;    // strength of the key light's highlight
        float shininess = 20.0f;  // highlight tightness
        float metal = 0.0f;       // 0 = dielectric, 1 = mirror-like metal tinted by albedo
        float roughness = 0.3f;   // blurs the reflected room for metals
    };

    V3 keyLight();
    V3 fillLight();

    // The room as a polished metal surface would reflect it, for a reflection direction r.
    RGB environment (V3 r, float roughness);

    // Colour of a surface point with normal n (z towards the viewer). occlusion darkens ambient and
    // diffuse light (1 = open).
    RGB shade (const Material& m, V3 n, float occlusion = 1.0f);

    // Normal of a height field at (x, y) by central differences; scale turns height units into pixels.
    V3 normalAt (const Field& height, int x, int y, float scale);

    // Brushed or spun metal: a highlight stretched across the brushing direction t (unit, in the
    // picture plane).
    float anisotropicHighlight (V3 n, V3 t, float sharpness);

    // Gentle tone curve for highlights, so bright reflections roll off instead of clipping.
    RGB toneMap (RGB c);
}
