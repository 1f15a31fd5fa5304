#include "tessavin/associations.hpp"

namespace tessavin {

AssociationInputs AssociationInputs::from_process() {
    return {};
}

Outcome associate_files(const AssociationInputs&) {
    return Outcome::failure("HOME introuvable");
}

}  // namespace tessavin
