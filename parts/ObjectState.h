#pragma once
// What a frame of an effect changes on an object that outlives the frame: its material (opacity,
// textures) and its transforms and depth writing.
#include "3deng_dx8/objects/Object.h"

struct ObjectState {
    Object* object;
    Material material;
    Matrix4x4 translation, rotation, scale;
    bool zWrite;

    explicit ObjectState(Object* o)
        : object(o),
          material(o->material),
          translation(o->translation),
          rotation(o->rotation),
          scale(o->scale),
          zWrite(o->zWrite) {}

    void Restore() const {
        object->material = material;
        object->translation = translation;
        object->rotation = rotation;
        object->scale = scale;
        object->zWrite = zWrite;
    }
};
