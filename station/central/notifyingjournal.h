#pragma once

#include "delivery.h"
#include "exam/ports.h"

namespace central {

// Passes every event of the examination to the station's journal (its archive) and then tells
// the delivery that the archive has something new.
class NotifyingJournal final : public exam::ExamJournal {
public:
    NotifyingJournal(exam::ExamJournal& inner, Delivery* delivery) : m_inner(inner), m_delivery(delivery) {}

    void IdentificationAccepted(const std::string& code, const std::string& name,
                                const exam::LocalDateTime& at) override {
        m_inner.IdentificationAccepted(code, name, at);
        Notify();
    }
    void TestStarted(double instructionSeconds) override {
        m_inner.TestStarted(instructionSeconds);
        Notify();
    }
    void PathStepTaken(const exam::PathStep& step) override { m_inner.PathStepTaken(step); }
    void ResultsChanged(const exam::TaskTable& results, std::int32_t currentTask) override {
        m_inner.ResultsChanged(results, currentTask);
        Notify();
    }
    void TestFinished(const exam::TestScore& score, const exam::TaskTable& results,
                      const std::vector<std::string>& reportLines,
                      const exam::LocalDateTime& endTime) override {
        m_inner.TestFinished(score, results, reportLines, endTime);
        Notify();
    }
    void ExaminationAbandoned(const exam::TaskTable& results) override {
        m_inner.ExaminationAbandoned(results);
        Notify();
    }

private:
    void Notify() {
        if (m_delivery) m_delivery->Notify();
    }

    exam::ExamJournal& m_inner;
    Delivery* m_delivery;
};

}  // namespace central
