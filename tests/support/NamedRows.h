#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

// A description as a test name: every character but letters and digits becomes "_".
inline std::string TestName(std::string_view description)
{
    std::string name;
    for (const char c : description)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Names each row of a parameterised suite after its Name field, so that a
// failure and ctest's list say which case it is:
//   INSTANTIATE_TEST_SUITE_P(Rows, SomeTest, testing::Values(...), NameOfRow());
struct NameOfRow
{
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row> &info) const
    {
        return TestName(info.param.Name);
    }
};
