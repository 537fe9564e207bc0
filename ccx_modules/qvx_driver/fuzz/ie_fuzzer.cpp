// The element search over any received bytes, for any element id and match bytes. The
// elements sit in a buffer of exactly their size; a found element lies wholly inside it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "CCX/QvxCcxMngr.h"
#include "cvtest/fake_mac80211.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static cvtest::FakeMac80211
		mac; // the debug log the parser may write to
	FuzzedDataProvider input(data, size);
	const uint8_t id = input.ConsumeIntegral<uint8_t>();
	const bool withResult = input.ConsumeBool();
	const std::vector<uint8_t> match = input.ConsumeBytes<uint8_t>(
		input.ConsumeIntegralInRange<size_t>(0, 8));
	const std::vector<uint8_t> elements =
		input.ConsumeRemainingBytes<uint8_t>();

	const size_t length = elements.size();
	auto *buffer = static_cast<uint8_t *>(malloc(length ? length : 1));
	if (length)
		memcpy(buffer, elements.data(), length);
	uint8_t *found = buffer;
	const uint32_t ok = mlmeParser_ParseIeBuffer(
		nullptr, buffer, static_cast<uint32_t>(length), id,
		withResult ? &found : nullptr,
		match.empty() ? nullptr : match.data(),
		static_cast<uint8_t>(match.size()));
	if (ok && withResult) {
		const size_t at = static_cast<size_t>(found - buffer);
		if (at + 2 > length || at + 2 + found[1] > length ||
		    found[0] != id)
			__builtin_trap();
	}
	free(buffer);
	return 0;
}
