// The one PostgreSQL cluster of this test program, started on first use and
// stopped at exit; each test makes its own database in it.
#pragma once

#include "backend/testing/PostgresCluster.h"

#include <gtest/gtest.h>

namespace backend_testing {

// Started on first use, stopped when the tests end (the test main may end
// the process without static teardown).
class ClusterEnvironment : public ::testing::Environment {
 public:
  PostgresCluster &cluster() {
    if (!cluster_) {
      cluster_ = std::make_unique<PostgresCluster>();
      failure_ = cluster_->start();
    }
    if (failure_) ADD_FAILURE() << "PostgreSQL did not start: " << failure_->toStdString();
    return *cluster_;
  }
  void TearDown() override { cluster_.reset(); }

 private:
  std::unique_ptr<PostgresCluster> cluster_;
  std::optional<QString> failure_;
};

inline ClusterEnvironment *clusterEnvironment() {
  static ClusterEnvironment *environment =
      static_cast<ClusterEnvironment *>(::testing::AddGlobalTestEnvironment(new ClusterEnvironment));
  return environment;
}

inline PostgresCluster &sharedCluster() { return clusterEnvironment()->cluster(); }

// A text as an SQL string literal.
inline QString sqlLiteral(const QString &s) {
  return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A fresh database with the host's layer and every migration applied.
inline std::unique_ptr<PgConnection> migratedDatabase(const QString &name, QString *error) {
  PostgresCluster &cluster = sharedCluster();
  if (!cluster.running()) {
    *error = QStringLiteral("no cluster");
    return nullptr;
  }
  if (auto e = cluster.createDatabase(name)) {
    *error = *e;
    return nullptr;
  }
  auto db = cluster.connect(name);
  for (const QString &file : PostgresCluster::migrations())
    if (auto e = db->execFile(file)) {
      *error = *e;
      return nullptr;
    }
  return db;
}

}  // namespace backend_testing
