// Collects the setup log's records while it lives, beside the log's own
// outputs, so that a test can check what was logged.
#pragma once
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>
#include <mutex>
#include <string>
#include <vector>

namespace test {

class LogCapture {
public:
    // Adds its sink to the global logging core when built and removes it when destroyed, so only
    // records logged during this object's lifetime are collected. Copying is deleted because a
    // copy would share the same sink pointer and remove that sink a second time.
    LogCapture() : backend_(boost::make_shared<Backend>()), sink_(boost::make_shared<Sink>(backend_)) {
        boost::log::core::get()->add_sink(sink_);
    }
    ~LogCapture() { boost::log::core::get()->remove_sink(sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy taken under the backend's lock, so a test can iterate over it while other
    // threads keep logging.
    std::vector<std::wstring> Records() const {
        std::lock_guard<std::mutex> lock(backend_->mutex);
        return backend_->records;
    }

    // How many records hold text.
    std::size_t CountContaining(const std::wstring& text) const {
        std::size_t count = 0;
        // Each record counts at most once, however often the text occurs in it: records "a b a"
        // and "c" searched for "a" give 1.
        for (const std::wstring& record : Records()) count += record.find(text) != std::wstring::npos ? 1 : 0;
        return count;
    }

private:
    struct Backend : boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
        void consume(const boost::log::record_view& record) {
            // A record whose "Message" attribute is missing or is not a wide string is stored as
            // an empty string. Records therefore keeps one entry per record the sink received.
            const auto message = boost::log::extract<std::wstring>("Message", record);
            std::lock_guard<std::mutex> lock(mutex);
            records.push_back(message ? *message : std::wstring());
        }
        // Guards records, because consume runs on the logging threads while Records reads them
        // from the test's thread.
        mutable std::mutex mutex;
        std::vector<std::wstring> records;
    };
    using Sink = boost::log::sinks::synchronous_sink<Backend>;

    boost::shared_ptr<Backend> backend_;
    boost::shared_ptr<Sink> sink_;
};

}  // namespace test
