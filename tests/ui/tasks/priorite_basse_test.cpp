// The lowered priority holds for the guard's life on the thread that made it,
// and the thread's own priority comes back after it, nested guards included.
#include "ui/tasks/priorite_basse.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantorel::taches {
namespace {

TEST(PrioriteBasse, LowersTheThreadForItsLifeAndGivesBackItsOwn) {
    struct Cas {
        QThread::Priority depart;
        QThread::Priority apres;
    };
    // An inherited priority comes back as the normal one.
    const std::vector<Cas> cas = {{QThread::HighPriority, QThread::HighPriority},
                                  {QThread::NormalPriority, QThread::NormalPriority},
                                  {QThread::InheritPriority, QThread::NormalPriority}};
    for (const Cas& c : cas) {
        std::vector<QThread::Priority> vus;
        std::unique_ptr<QThread> fil(QThread::create([&vus, depart = c.depart] {
            if (depart != QThread::InheritPriority) QThread::currentThread()->setPriority(depart);
            vus.push_back(QThread::currentThread()->priority());
            {
                PrioriteBasse garde;
                vus.push_back(QThread::currentThread()->priority());
                {
                    PrioriteBasse dedans;
                    vus.push_back(QThread::currentThread()->priority());
                }
                vus.push_back(QThread::currentThread()->priority());
            }
            vus.push_back(QThread::currentThread()->priority());
        }));
        fil->start(QThread::InheritPriority);
        ASSERT_TRUE(fil->wait(10000));
        ASSERT_EQ(vus.size(), 5u);
        EXPECT_EQ(vus[1], QThread::LowPriority) << int(c.depart);
        EXPECT_EQ(vus[2], QThread::LowPriority) << int(c.depart);
        EXPECT_EQ(vus[3], QThread::LowPriority) << int(c.depart);
        EXPECT_EQ(vus[4], c.apres) << int(c.depart);
    }
}

}  // namespace
}  // namespace vantorel::taches
