/*
 * Writes a SceneReport out as text for reading or as JSON, with the sections in the same order:
 * objects, materials, lights, cameras, paths. Both forms go through the same helpers for numbers
 * and quoted names, so a value looks alike in each. The report is only read, and each call builds
 * and returns a new string.
 */
#include "tools/inspect3ds/ReportOutput.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Number(float value) {
    // JSON has no notation for NaN or infinity, so null stands in; the text form shows the same
    // word.
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Seven significant digits: one third becomes 0.3333333, and 0.1f prints as 0.1 without the
    // tail its double value would show.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, byte C3 would be negative and print as ffffffc3 instead of 00c3.
        auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Triple(float a, float b, float c, bool json) {
    return (json ? "[" : "(") + Number(a) + ", " + Number(b) + ", " + Number(c) + (json ? "]" : ")");
}

std::string Vec(const Vector3& v, bool json) { return Triple(v.x, v.y, v.z, json); }
std::string Rgb(const Color& c, bool json) { return Triple(c.r, c.g, c.b, json); }

// In the text form names are quoted the same way, so odd bytes stay visible.
std::string Name(const std::string& name) { return Quoted(name); }

}  // namespace

// The count that opens a section is printed even when it is zero, so an empty section still shows.
// The file name is written as it is, unlike the names of the items.
std::string ReportText(const SceneReport& r) {
    std::string out = "scene " + r.file + "\n";
    out += "ambient " + Rgb(r.ambient, false) + "\n";

    out += "objects: " + std::to_string(r.objects.size()) + "\n";
    for (const ObjectReport& o : r.objects) {
        // An empty material becomes (default) without quotes, which keeps it apart from a material
        // of that name; the JSON form leaves the string empty.
        out += "  " + Name(o.name) + ": " + std::to_string(o.vertices) + " vertices, " + std::to_string(o.triangles) +
               " triangles, material " + (o.material.empty() ? std::string("(default)") : Name(o.material)) + "\n";
    }

    out += "materials: " + std::to_string(r.materials.size()) + "\n";
    for (const MaterialReport& m : r.materials) {
        out += "  " + Name(m.name);
        if (m.maps.empty()) out += ": no maps";
        // The first map follows a colon and later ones a comma, so a material and its maps stay on
        // one line.
        for (std::size_t i = 0; i < m.maps.size(); ++i) {
            const MapReport& map = m.maps[i];
            out += (i == 0 ? ": " : ", ") + std::string(SlotName(map.slot)) + " " + Name(map.fileName) +
                   (map.loaded ? " (loaded)" : " (not loaded)");
        }
        out += "\n";
    }

    out += "lights: " + std::to_string(r.lights.size()) + "\n";
    for (const LightReport& l : r.lights) {
        out += "  " + Name(l.name) + ": " + (l.spot ? "spot" : "point") + " at " + Vec(l.position, false);
        if (l.spot) {
            out += " aimed at " + Vec(l.target, false) + ", hotspot " + Number(l.hotspot) + ", falloff " +
                   Number(l.falloff) + " (x 180 degrees)";
        }
        out += ", colour " + Rgb(l.color, false) + ", multiplier " + Number(l.multiplier);
        if (l.castsShadows) out += ", casts shadows";
        out += "\n";
    }

    out += "cameras: " + std::to_string(r.cameras.size()) + "\n";
    for (const CameraReport& c : r.cameras) {
        out += "  " + Name(c.name) + ": at " + Vec(c.position, false) + " looking at " + Vec(c.target, false) +
               ", up " + Vec(c.up, false) + ", fov " + Number(c.fov) + "\n";
    }

    out += "paths: " + std::to_string(r.paths.size()) + "\n";
    for (const PathReport& p : r.paths) out += "  " + Name(p.name) + ": " + std::to_string(p.keys) + " keys\n";
    return out;
}

std::string ReportJson(const SceneReport& r) {
    std::string out = "{\n  \"file\": " + Quoted(r.file) + ",\n  \"ambient\": " + Rgb(r.ambient, true) + ",\n";

    out += "  \"objects\": [";
    for (std::size_t i = 0; i < r.objects.size(); ++i) {
        const ObjectReport& o = r.objects[i];
        // The comma goes before an item, except the first, as JSON allows none after the last.
        out += std::string(i ? "," : "") + "\n    {\"name\": " + Quoted(o.name) +
               ", \"vertices\": " + std::to_string(o.vertices) + ", \"triangles\": " + std::to_string(o.triangles) +
               ", \"material\": " + Quoted(o.material) + "}";
    }
    // An empty list closes on the same line as []; otherwise the bracket gets a line of its own.
    out += r.objects.empty() ? "],\n" : "\n  ],\n";

    out += "  \"materials\": [";
    for (std::size_t i = 0; i < r.materials.size(); ++i) {
        const MaterialReport& m = r.materials[i];
        out += std::string(i ? "," : "") + "\n    {\"name\": " + Quoted(m.name) + ", \"maps\": [";
        for (std::size_t k = 0; k < m.maps.size(); ++k) {
            const MapReport& map = m.maps[k];
            out += std::string(k ? ", " : "") + "{\"slot\": " + Quoted(SlotName(map.slot)) +
                   ", \"file\": " + Quoted(map.fileName) + ", \"loaded\": " + (map.loaded ? "true" : "false") + "}";
        }
        out += "]}";
    }
    out += r.materials.empty() ? "],\n" : "\n  ],\n";

    out += "  \"lights\": [";
    for (std::size_t i = 0; i < r.lights.size(); ++i) {
        const LightReport& l = r.lights[i];
        out += std::string(i ? "," : "") + "\n    {\"name\": " + Quoted(l.name) +
               ", \"kind\": " + (l.spot ? "\"spot\"" : "\"point\"") + ", \"position\": " + Vec(l.position, true);
        // The keys target, hotspot and falloff exist for spot lights only, so a reader has to look
        // at kind first.
        if (l.spot) {
            out += ", \"target\": " + Vec(l.target, true) + ", \"hotspot\": " + Number(l.hotspot) +
                   ", \"falloff\": " + Number(l.falloff);
        }
        out += ", \"color\": " + Rgb(l.color, true) + ", \"multiplier\": " + Number(l.multiplier) +
               ", \"castsShadows\": " + (l.castsShadows ? "true" : "false") + "}";
    }
    out += r.lights.empty() ? "],\n" : "\n  ],\n";

    out += "  \"cameras\": [";
    for (std::size_t i = 0; i < r.cameras.size(); ++i) {
        const CameraReport& c = r.cameras[i];
        out += std::string(i ? "," : "") + "\n    {\"name\": " + Quoted(c.name) +
               ", \"position\": " + Vec(c.position, true) + ", \"target\": " + Vec(c.target, true) +
               ", \"up\": " + Vec(c.up, true) + ", \"fov\": " + Number(c.fov) + "}";
    }
    out += r.cameras.empty() ? "],\n" : "\n  ],\n";

    out += "  \"paths\": [";
    for (std::size_t i = 0; i < r.paths.size(); ++i) {
        out += std::string(i ? "," : "") + "\n    {\"name\": " + Quoted(r.paths[i].name) +
               ", \"keys\": " + std::to_string(r.paths[i].keys) + "}";
    }
    // The last section, so no comma follows the bracket.
    out += r.paths.empty() ? "]\n" : "\n  ]\n";
    return out + "}\n";
}
