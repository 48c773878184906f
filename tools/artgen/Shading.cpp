#include "Shading.h"

#include <algorithm>

namespace artgen
{
    V3 keyLight()  { return V3 { -0.50f, -0.62f, 0.78f }.normalised(); }
    V3 fillLight() { return V3 { 0.55f, 0.45f, 0.70f }.normalised(); }

    RGB environment (V3 r, float roughness)
    {
        // Ceiling and walls: bright above, dark below the horizon.
        const float up = -r.y;
        const float sky = 0.06f + 0.30f * smoothstep (-0.35f, 0.8f, up);
        const float ground = 0.015f;
        float base = mix (ground, sky, smoothstep (-0.6f, 0.1f, up));

        // A large soft box (the key light) and a smaller fill, broader on rough metal.
        const float spread = 1.0f + roughness * 10.0f;
        const float key = std::pow (std::max (0.0f, r.dot (keyLight())), 28.0f / spread) * 2.6f;
        const float fill = std::pow (std::max (0.0f, r.dot (fillLight())), 18.0f / spread) * 0.45f;

        // A window band across the room gives chrome its characteristic streak.
        const float band = std::exp (-std::pow ((r.y + 0.18f) / (0.07f + roughness * 0.2f), 2.0f)) * 0.35f * smoothstep (-0.2f, 0.6f, -r.x + 0.3f);

        // The camera side of the room is lit too (a large frontal soft box), so faces turned to the
        // viewer read as bright metal rather than black.
        const float front = 0.32f * smoothstep (0.55f, 1.0f, r.z);
        base += key + fill + band + front;
        return { base * 0.98f, base, base * 1.03f };
    }

    RGB shade (const Material& m, V3 n, float occlusion)
    {
        const V3 view { 0, 0, 1 };
        const V3 key = keyLight(), fill = fillLight();

        const float ambient = 0.18f;
        const RGB keyColour { 1.0f, 0.985f, 0.95f }, fillColour { 0.85f, 0.9f, 1.0f };

        const V3 halfKey = (key + view).normalised();
        const float spec = m.specular * std::pow (std::max (0.0f, n.dot (halfKey)), m.shininess);

        RGB diffuseLight = keyColour * (std::max (0.0f, n.dot (key)) * 0.95f) + fillColour * (std::max (0.0f, n.dot (fill)) * 0.16f);
        diffuseLight = diffuseLight + RGB { ambient, ambient, ambient };

        RGB result = m.albedo * diffuseLight * occlusion * (1.0f - m.metal);

        if (m.metal > 0)
        {
            const V3 r = (n * (2.0f * n.dot (view)) - view).normalised();
            result = result + m.albedo * environment (r, m.roughness) * (m.metal * (0.35f + 0.65f * occlusion));
        }

        return result + keyColour * spec * occlusion;
    }

    V3 normalAt (const Field& height, int x, int y, float scale)
    {
        const float dx = (height.clampedAt (x + 1, y) - height.clampedAt (x - 1, y)) * 0.5f * scale;
        const float dy = (height.clampedAt (x, y + 1) - height.clampedAt (x, y - 1)) * 0.5f * scale;
        return V3 { -dx, -dy, 1.0f }.normalised();
    }

    float anisotropicHighlight (V3 n, V3 t, float sharpness)
    {
        const V3 halfKey = (keyLight() + V3 { 0, 0, 1 }).normalised();
        // Kajiya-Kay: the highlight follows where the brushing direction is perpendicular to the half vector.
        const float th = t.dot (halfKey);
        const float sinTH = std::sqrt (std::max (0.0f, 1.0f - th * th));
        return std::pow (sinTH, sharpness) * std::max (0.0f, n.dot (halfKey));
    }

    RGB toneMap (RGB c)
    {
        auto curve = [] (float v) { return v < 0.8f ? v : 0.8f + 0.2f * (1.0f - std::exp (-(v - 0.8f) / 0.2f)); };
        return { curve (c.x), curve (c.y), curve (c.z) };
    }
}
