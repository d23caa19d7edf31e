#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each row of a parameterised suite after its Name field, so that a
// failure and ctest's list say which case it is:
//   INSTANTIATE_TEST_SUITE_P(Rows, SomeTest, testing::Values(...), NameOfRow());
struct NameOfRow
{
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row> &info) const
    {
        return info.param.Name;
    }
};
