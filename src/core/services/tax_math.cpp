/*
 * Splits line amounts into base and IVA and adds them up per category. Money comes in as doubles,
 * is turned into whole cents for each addition or subtraction, and goes back out as doubles, so
 * binary fractions do not pile up. line_tax makes a line's figures and sale_breakdown groups them;
 * negated, accumulate and in_bolivares then work on that breakdown. The rest translates categories
 * and rates to and from text. No function keeps state between calls.
 */
#include "services/tax_math.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "util/amount_parser.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara {

namespace {
// Rounds to the nearest cent rather than truncating: 0.29 * 100 falls just under 29 in binary, and
// a plain cast would give 28.
long long cents(double x) { return std::llround(round_to(x, 2) * 100); }
double dollars(long long c) { return static_cast<double>(c) / 100 + 0.0; }
}  // namespace

LineTax line_tax(double importe, char categoria, double alicuota, bool precios_incluyen_iva) {
    LineTax t;
    // An unknown letter is taxed as general, at the rate the caller passed.
    t.categoria = is_tax_category(categoria) ? categoria : IVA_GENERAL;
    // An exempt line, or a rate that is negative or not finite, gets rate 0; the split below is
    // then skipped and the whole amount stays in the base.
    t.alicuota = t.categoria == IVA_EXENTO || !std::isfinite(alicuota) || alicuota < 0 ? 0 : alicuota;
    const long long amount = cents(importe);
    long long base = amount, iva = 0;
    if (t.alicuota > 0) {
        if (precios_incluyen_iva) {
            // The base is rounded once and the tax is what is left, so the two add up exactly.
            base = cents(static_cast<double>(amount) / (100 + t.alicuota));
            iva = amount - base;
        } else {
            // Cents times percent over 10000 gives dollars: 1000 * 16 / 10000 = 1.60, which
            // cents() turns into 160.
            iva = cents(static_cast<double>(amount) * t.alicuota / 10000);
        }
    }
    t.base = dollars(base);
    t.iva = dollars(iva);
    t.total = dollars(base + iva);
    return t;
}

TaxBreakdown sale_breakdown(const std::vector<LineTax>& lines) {
    long long exento = 0, bg = 0, ig = 0, br = 0, ir = 0, ba = 0, ia = 0;
    TaxBreakdown b;
    for (const LineTax& l : lines) {
        const long long base = cents(l.base), iva = cents(l.iva);
        // A line with rate 0 counts as exempt whatever its letter, so it cannot overwrite a
        // category's rate with 0. In the branches below, the last line of a category sets the rate
        // shown for it.
        if (l.categoria == IVA_EXENTO || l.alicuota == 0) {
            exento += base + iva;
        } else if (l.categoria == IVA_REDUCIDA) {
            br += base, ir += iva, b.alicuota_reducida = l.alicuota;
        } else if (l.categoria == IVA_ADICIONAL) {
            ba += base, ia += iva, b.alicuota_adicional = l.alicuota;
        } else {
            bg += base, ig += iva, b.alicuota_general = l.alicuota;
        }
    }
    b.exento = dollars(exento);
    b.base_general = dollars(bg), b.iva_general = dollars(ig);
    b.base_reducida = dollars(br), b.iva_reducida = dollars(ir);
    b.base_adicional = dollars(ba), b.iva_adicional = dollars(ia);
    b.total = dollars(exento + bg + ig + br + ir + ba + ia);
    return b;
}

TaxBreakdown negated(const TaxBreakdown& b) {
    TaxBreakdown n = b;
    // The rates are left out because they keep their sign. Adding 0.0 turns the -0.0 made by
    // negating a zero into a plain 0, which prints without a minus sign.
    for (double* v : {&n.exento, &n.base_general, &n.iva_general, &n.base_reducida, &n.iva_reducida, &n.base_adicional,
                      &n.iva_adicional, &n.total})
        *v = -*v + 0.0;
    return n;
}

void accumulate(TaxBreakdown& into, const TaxBreakdown& b) {
    auto add = [](double& a, double x) { a = dollars(cents(a) + cents(x)); };
    add(into.exento, b.exento);
    add(into.base_general, b.base_general);
    add(into.iva_general, b.iva_general);
    add(into.base_reducida, b.base_reducida);
    add(into.iva_reducida, b.iva_reducida);
    add(into.base_adicional, b.base_adicional);
    add(into.iva_adicional, b.iva_adicional);
    add(into.total, b.total);
    // The first non-zero rate stays; a later breakdown with another rate adds its amounts but does
    // not change it.
    if (into.alicuota_general == 0) into.alicuota_general = b.alicuota_general;
    if (into.alicuota_reducida == 0) into.alicuota_reducida = b.alicuota_reducida;
    if (into.alicuota_adicional == 0) into.alicuota_adicional = b.alicuota_adicional;
}

TaxBreakdown in_bolivares(const TaxBreakdown& b, double tasa) {
    TaxBreakdown o = b;
    auto bs = [tasa](double usd) { return cents(usd * tasa); };
    // Parts are rounded before they are summed, so the total can differ by a cent from converting
    // the dollar total: 1.00 + 0.16 at 36.416 is 36.42 + 5.83 = 42.25, while 1.16 converts to
    // 42.24.
    const long long e = bs(b.exento), bg = bs(b.base_general), ig = bs(b.iva_general), br = bs(b.base_reducida),
                    ir = bs(b.iva_reducida), ba = bs(b.base_adicional), ia = bs(b.iva_adicional);
    o.exento = dollars(e);
    o.base_general = dollars(bg), o.iva_general = dollars(ig);
    o.base_reducida = dollars(br), o.iva_reducida = dollars(ir);
    o.base_adicional = dollars(ba), o.iva_adicional = dollars(ia);
    o.total = dollars(e + bg + ig + br + ir + ba + ia);
    return o;
}

std::string tax_category_name(char categoria) {
    switch (categoria) {
        case IVA_EXENTO: return "Exento";
        case IVA_GENERAL: return "General";
        case IVA_REDUCIDA: return "Reducida";
        case IVA_ADICIONAL: return "Adicional";
        default: return {};
    }
}

char parse_tax_category(const std::string& text, const TaxRates& rates) {
    std::string t = trim(text);
    if (t.empty()) return 0;
    std::string low;
    for (char c : t) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low.size() == 1 && is_tax_category(static_cast<char>(std::toupper(static_cast<unsigned char>(low[0])))))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(low[0])));
    if (low == "exento" || low == "exenta") return IVA_EXENTO;
    if (low == "general") return IVA_GENERAL;
    if (low == "reducida" || low == "reducido") return IVA_REDUCIDA;
    if (low == "adicional" || low == "lujo") return IVA_ADICIONAL;
    if (!low.empty() && low.back() == '%') low.pop_back();
    auto rate = parse_amount(trim(low));
    if (!rate) return 0;
    // Rates are compared in hundredths of a percent, so "16" and "16.00" are both 1600. Zero is
    // tested first, so a configured rate of 0 cannot claim it; if two configured rates are equal,
    // the earlier test wins.
    const long long r = std::llround(*rate * 100);
    if (r == 0) return IVA_EXENTO;
    if (r == std::llround(rates.general * 100)) return IVA_GENERAL;
    if (r == std::llround(rates.reducida * 100)) return IVA_REDUCIDA;
    if (r == std::llround(rates.adicional * 100)) return IVA_ADICIONAL;
    return 0;
}

std::string rate_text(double alicuota) {
    char buf[32];
    const double r = round_to(alicuota, 2);
    // Whole rates print without decimals; %g drops trailing zeros, so 12.50 prints as "12.5%".
    if (r == std::floor(r)) std::snprintf(buf, sizeof buf, "%.0f%%", r);
    else std::snprintf(buf, sizeof buf, "%g%%", r);
    return buf;
}

}  // namespace vendara
