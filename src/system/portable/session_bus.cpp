// Any other system: whatever bus there is, is SDL's to find.
#include "session_bus.h"

namespace session_bus {

void use_none_unless_the_session_names_one() {}

}  // namespace session_bus
