/*
 * Holds the scroller's words as an ordered table, which MakeScroller spreads down a texture,
 * choosing font and size by each line's kind.
 */
#include "tools/mkdata/ScrollerText.h"

// The count sets the spacing: with 23 entries, indices 0 to 21 share 21 equal steps and the last
// is placed separately, so an added line squeezes the others closer. Keep more than two entries,
// as the step divides by the count less two.
std::vector<ScrollerLine> ScrollerLines() {
    using K = LineKind;
    // An empty text draws nothing but still takes up a step, which makes the gaps between
    // sections.
    return {
        {K::Heading, "For Tarvosk & Imrel"},
        {K::Body, ""},
        {K::Body, "Two names, one light:"},
        {K::Body, "this little show was made for you,"},
        {K::Body, "with sugar and sky and fireworks,"},
        {K::Body, "to say what words say only badly."},
        {K::Body, "May every day be a feast,"},
        {K::Body, "every night be full of stars,"},
        {K::Body, "and every year sweeter than the last."},
        {K::Body, ""},
        {K::Heading, "Greetings"},
        {K::Body, "to everyone gathered round the cake,"},
        {K::Body, "to friends near and far,"},
        {K::Body, "to the families who raised you both,"},
        {K::Body, "and to all who love a happy ending."},
        {K::Body, ""},
        {K::Heading, "Credits"},
        {K::Body, "code, scenes, pictures and music"},
        {K::Name, "the Lumare crew"},
        {K::Body, "letters: EB Garamond by Georg Duffner"},
        {K::Body, ""},
        {K::Body, "Thank you for watching."},
        {K::Heading, "With love, Lumare"},
    };
}
