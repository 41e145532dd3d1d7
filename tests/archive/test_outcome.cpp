// The SQL form of a task's outcome (exam::OutcomeSql, RightSql, AnsweredSql) run by SQLite over
// stored task rows agrees with exam::OutcomeOf on every task and answer: the results list's
// counts of unscored examinations and the score of the others cannot drift apart.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "exam/outcome.h"

namespace archivetest {
namespace {

TEST(OutcomeSql, AgreesWithOutcomeOfOnEveryCase) {
    const QString name = QStringLiteral("outcome-sql");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // The rows as the archive keeps them: the task's key stored beside the answer.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE task_result (task INTEGER, answer INTEGER, "
                                          "answer_key INTEGER)")));
        int rows = 0;
        for (int task = 1; task <= exam::TaskCount; ++task)
            for (int answer = -1; answer <= 6; ++answer) {
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO task_result VALUES (%1, %2, %3)")
                                       .arg(task)
                                       .arg(answer)
                                       .arg(exam::AnswerKey[task])));
                ++rows;
            }
        const auto sql = [](const std::string& s) { return QString::fromStdString(s); };
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT task, answer, %1, %2, %3 FROM task_result")
                               .arg(sql(exam::OutcomeSql("answer", "answer_key")),
                                    sql(exam::RightSql("answer", "answer_key")),
                                    sql(exam::AnsweredSql("answer", "answer_key")))))
            << q.lastError().text().toStdString();
        int seen = 0;
        while (q.next()) {
            const int task = q.value(0).toInt(), answer = q.value(1).toInt();
            const exam::Outcome outcome = exam::OutcomeOf(task, answer);
            SCOPED_TRACE("task " + std::to_string(task) + " answer " + std::to_string(answer));
            EXPECT_EQ(q.value(2).toInt(), static_cast<int>(outcome));
            EXPECT_EQ(q.value(3).toInt(), exam::IsRight(outcome) ? 1 : 0);
            EXPECT_EQ(q.value(4).toInt(), exam::IsAnswered(outcome) ? 1 : 0);
            ++seen;
        }
        EXPECT_EQ(seen, rows);
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace
}  // namespace archivetest
