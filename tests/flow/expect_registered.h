#pragma once
// Checks the names a type offers scenes: its authored fields and bindable operations, in order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/registry.h"

namespace sf {

inline void ExpectRegistered(const char* type, const std::vector<std::string>& fields,
                             const std::vector<std::pair<std::string, ArgKind>>& ops) {
  SCOPED_TRACE(type);
  const TypeInfo* t = Registry::Get().Find(type);
  ASSERT_NE(t, nullptr);
  std::vector<std::string> f;
  for (auto& [owner, field] : t->AllFields()) f.push_back(field->name);
  EXPECT_EQ(f, fields);
  std::vector<std::pair<std::string, ArgKind>> o;
  for (auto& [owner, op] : t->AllOps()) o.emplace_back(op->name, op->arg);
  EXPECT_EQ(o, ops);
}

}  // namespace sf
