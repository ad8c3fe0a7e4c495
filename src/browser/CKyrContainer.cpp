#include "browser/CKyrContainer.h"

#include <tuple>

void CKyrContainer::Remove(const CDataReference& ref) {
    Entries_.remove_if([&](const CKyrContainerEntry& e) { return e.Ref == ref; });
}

void CKyrContainer::RemoveIf(const std::function<bool(const CKyrContainerEntry&)>& drop) { Entries_.remove_if(drop); }

// By kind and ID, not by ID alone: a group and a person may share an ID, and
// equal entries must end side by side to be found.
void CKyrContainer::RemoveDuplicates() {
    Entries_.sort([](const CKyrContainerEntry& a, const CKyrContainerEntry& b) {
        return std::tie(a.Ref.Kind, a.Ref.ID) < std::tie(b.Ref.Kind, b.Ref.ID);
    });
    Entries_.unique([](const CKyrContainerEntry& a, const CKyrContainerEntry& b) { return a.Ref == b.Ref; });
}
