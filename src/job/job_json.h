#pragma once
// The job description as one JSON object: its inputs with their options, its
// PDF options and its metadata. Control mode receives jobs in this form, a
// capture stores them in it, and scripts hand their conversions over in it.
// The decoders fail without a message; their callers word the failure.
#include "job/job.h"
#include "base/json.h"
#include "resource/locator.h"
#include "base/result.h"

namespace zelvar::job {

// `base` is where relative references of "color-conversion" resolve.
result<job_options> job_options_from_json(const resource::locator::locator& base, const json::json& value);

// The same as a job, with nowhere to write yet.
result<job> job_from_json(const resource::locator::locator& base, const json::json& value);

// "job-resource-count" (an integer of 0 or more, default 1) and "keep-cache"
// (default false) of a control-mode job.
result<control_job_options> control_job_options_from_json(const json::json& value);

// The object with "input", "metadata", "pdf" and "raster". Inputs whose
// options are all equal are written as one input object.
json::json job_to_json(const job& j);

}  // namespace zelvar::job
