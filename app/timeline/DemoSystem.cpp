/*
 * Moves parts from pending to active and then out as the clock passes their start and end times,
 * rendering the active ones in the order they started.
 */
#include "app/timeline/DemoSystem.h"

#include "app/timeline/Part.h"

DemoSystem::DemoSystem(GraphicsContext* context_) : context(context_) {}

void DemoSystem::AddPart(Part* part)
{
    // While running (stopped is 0), a new part is ignored without notice.
    if (stopped == 0) {
        return;
    }
    if (part->GetContext() == nullptr) {
        part->SetContext(context);
    }
    all.push_back(part);
    pending.push_back(part);
}

void DemoSystem::Start()
{
    if (stopped == 0) {
        return;
    }
    stopped = 0;
    clock.Start();
}

void DemoSystem::Update()
{
    if (stopped != 0) {
        return;
    }
    const DWORD now = clock.ElapsedMs();

    for (auto it = pending.begin(); it != pending.end();) {
        Part* part = *it;
        if (now < static_cast<DWORD>(part->GetStartTime())) {
            ++it;
            continue;
        }
        part->Start();
        active.push_back(part);
        it = pending.erase(it);
    }

    // Parts started just above are already in this list, so they render in the same update; one
    // whose end has also passed gets Start and End without Render.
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

void DemoSystem::RenderPart(Part& part)
{
    // PENDING: switching to the part's target texture (and back) when GetRenderToTexture()
    // is 1 needs the GraphicsContext's render-target operations.
    part.Render();
}
