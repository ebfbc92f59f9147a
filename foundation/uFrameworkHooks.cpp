#include "foundation/uFrameworkHooks.h"

TvqRowSource &RowSource()
{
    static TvqRowSource source;
    return source;
}

TvqUserPrompts &UserPrompts()
{
    static TvqUserPrompts prompts;
    return prompts;
}
