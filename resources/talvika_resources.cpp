#include "talvika_resources.h"

namespace talvika::resources {

const char *picturePrefix()
{
    return ":/bmps/";
}

} // namespace talvika::resources
