// DOUBL grows a positive, finite thickness; any other start would double for
// ever (towards minus infinity for a negative one) and is refused as the
// broken invariant it is.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "doubling/doubl.hpp"
#include "doubling_fixture.hpp"
#include "text/text_layout.hpp"

namespace {

TEST(DoublEntry, RefusesAStartThatNeverReachesItsTarget) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double TAU0, TAUEND;
    } starts[] = {{-0.01, -0.5}, {-0.01, 0.5}, {0.0, 0.5}, {0.0, -0.5}, {NaN, 0.5}, {0.01, NaN}};
    for (const auto& s : starts) {
        auto st = std::make_unique<rt::doubling::DoublingState>();
        rt::testing::set_quadrature(*st);
        st->MTERM = 1;
        st->TAU0 = s.TAU0;
        st->TAUEND = s.TAUEND;
        rt::text::StringSink out, console;
        int IFIRST = 0;
        EXPECT_THROW(rt::doubling::DOUBL(*st, IFIRST, {out, console}), std::logic_error) << s.TAU0 << " " << s.TAUEND;
    }
}

}  // namespace
