/*
 * Computes one chosen engineer's salary from the record's days, wage and years and two figures
 * typed for each computation. The figures live at file scope until reset_salary_figures zeroes
 * them. The result is stored in the record's salary field.
 */
#include <cstdint>

#include "app/console.h"
#include "app/texts.h"
#include "roster/engineer.h"
#include "roster/operations.h"

namespace {

float monthly_benefit;
float monthly_insurance;

// work_days x 10 as a 32-bit product that wraps like the machine's, done in
// unsigned arithmetic where wrapping is defined.
int32_t wrapped_times_ten(int32_t days) {
    // Example: 300000000 days gives 3000000000, above 0x7FFFFFFF; ~product is 1294967295, so the
    // result is -1294967296, which is 3000000000 - 2^32.
    uint32_t product = static_cast<uint32_t>(days) * 10u;
    return product > 0x7FFFFFFFu ? -static_cast<int32_t>(~product) - 1
                                 : static_cast<int32_t>(product);
}

// Example: 20 days, wage 3000, 5 years, benefit 200, insurance 100: (200 + 3000 + 5 x 200 / 100) x
// 0.9 - 100 = 2789.
double salary_of(const engineer& e) {
    double p = wrapped_times_ten(e.work_days);
    double a = p + static_cast<double>(e.basic_wage);
    double b = static_cast<double>(e.work_years) * static_cast<double>(monthly_benefit);
    double c = b / 100.0;
    double d = a + c;
    double f = d * 0.9;
    return f - static_cast<double>(monthly_insurance);
}

}  // namespace

void reset_salary_figures() {
    monthly_benefit = 0;
    monthly_insurance = 0;
}

void compute_salary() {
    if (engineer_count == 0) {
        say(text::no_records);
        return;
    }
    int32_t number = read_position(text::modify_prompt);
    if (number == 0) return;
    engineer& e = engineers[number - 1];
    say(text::salary_benefit_prompt);
    if (!read_real(monthly_benefit)) return;
    say(text::salary_insurance_prompt);
    // If input ends here, the new benefit stays in place while the record's salary is left
    // unchanged.
    if (!read_real(monthly_insurance)) return;
    say(text::line_break);
    e.salary = salary_of(e);
    say(text::salary_result, e.id, e.salary);
}
