/*
 * Creates the two effects one after the other, gives each its window and registers them with the
 * timeline.
 */
#include "parts/Programme.h"

#include "timeline/DemoSystem.h"
#include "parts/StartUpPhases.h"
#include "parts/heart/HeartPart.h"
#include "parts/scroller/ScrollerPart.h"

Programme BuildProgramme(GraphicsContext* context, DemoSystem& demo) {
    Programme programme;
    programme.heart = new HeartPart(context);
    programme.heart->SetStartAndDuration(0, 45000);
    programme.scroller = new ScrollerPart(context);
    // The second number is a length: 44000 + 68000 = 112000, so both windows cover 44000 to 45000.
    programme.scroller->SetStartAndDuration(44000, 68000);
    EndStartUpPhase("night scene");
    programme.parts = {programme.scroller, programme.heart};
    for (Part* part : programme.parts) demo.AddPart(part);
    return programme;
}
