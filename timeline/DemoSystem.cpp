/*
 * Carries each part through two lists: it waits in `pending`, is started and moved to `active`, is
 * rendered there, and is ended and dropped. AddPart fills the lists only while `stopped` is
 * nonzero; Start clears it, and nothing here sets it again. One clock reading serves both loops of
 * Update.
 */
#include "timeline/DemoSystem.h"

#include "3deng_dx8/3dengine/GraphicsContext.h"
#include "timeline/Part.h"

DemoSystem::DemoSystem(GraphicsContext* context_) : context(context_) {}

void DemoSystem::AddPart(Part* part) {
    if (stopped == 0) {
        return;
    }
    if (part->GetContext() == nullptr) {
        part->SetContext(context);
    }
    all.push_back(part);
    pending.push_back(part);
}

void DemoSystem::Start() {
    if (stopped == 0) {
        return;
    }
    stopped = 0;
    clock.Start();
}

void DemoSystem::Update() {
    if (stopped != 0) {
        return;
    }
    const DWORD now = clock.ElapsedMs();

    for (auto it = pending.begin(); it != pending.end();) {
        Part* part = *it;
        // The cast makes a negative start time huge: -1 becomes 4294967295, so such a part stays
        // pending.
        if (now < static_cast<DWORD>(part->GetStartTime())) {
            ++it;
            continue;
        }
        part->Start();
        active.push_back(part);
        // erase returns the next element, so the loop must not advance again here.
        it = pending.erase(it);
    }

    for (auto it = active.begin(); it != active.end();) {
        Part* part = *it;
        if (now < static_cast<DWORD>(part->GetEndTime())) {
            RenderPart(*part);
            ++it;
        } else {
            part->End();
            it = active.erase(it);
        }
    }
}

void DemoSystem::RenderPart(Part& part) {
    // Only exactly 1 switches; the flag is asked again afterwards, so a part that changes it
    // while rendering decides whether the back buffer comes back.
    if (part.GetRenderToTexture() == 1) {
        context->SetRenderTargetTexture(part.GetTargetTexture());
        context->ClearTarget(0);
        context->ClearDepth(1.0f, 0);
    }
    part.Render();
    if (part.GetRenderToTexture() == 1) {
        context->RestoreRenderTarget();
    }
}
