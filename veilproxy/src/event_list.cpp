#include "veilproxy/event_list.h"

namespace veilproxy {

std::size_t CEventList::TextBytes(const EventRecord& record) {
    return record.site.size() + record.requestLine.size() + record.before.size() +
           record.after.size();
}

void CEventList::Append(EventRecord record) {
    textBytes_ += TextBytes(record);
    records_.push_back(std::make_unique<EventRecord>(std::move(record)));
    while (records_.size() > 1 &&
           (records_.size() > kMaxEvents || textBytes_ > kMaxTextBytes)) {
        textBytes_ -= TextBytes(*records_.front());
        records_.pop_front();
        ++dropped_;
    }
}

void CEventList::RemoveAt(std::size_t index) {
    if (index < records_.size()) {
        textBytes_ -= TextBytes(*records_[index]);
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void CEventList::Clear() {
    records_.clear();
    textBytes_ = 0;
}

}  // namespace veilproxy
