-- Makes wrk end its output with one line of JSON.
--
-- Given texts as arguments, in hexadecimal, it also counts the answers that lack one of them or hold an
-- error line. Reading every answer slows wrk down, so a run that is timed is given none.

local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

local function fromHex(digits)
  return (digits:gsub("..", function(byte) return string.char(tonumber(byte, 16)) end))
end

local function isReal(status, body, texts)
  for _, text in ipairs(texts) do
    if not body:find(text, 1, true) then return false end
  end
  return status == 200 and not body:find(" Routine : ", 1, true)
end

function init(arguments)
  wrong = 0
  if #arguments == 0 then return end
  local texts = {}
  for index, digits in ipairs(arguments) do texts[index] = fromHex(digits) end
  function response(status, _, body)
    if not isReal(status, body, texts) then wrong = wrong + 1 end
  end
end

function done(summary, latency)
  local errors = summary.errors
  local failed = errors.connect + errors.read + errors.write + errors.status + errors.timeout
  for _, thread in ipairs(threads) do failed = failed + thread:get("wrong") end
  print(string.format('{"requests": %d, "bytes": %d, "seconds": %f, "failed": %d, "slowest": %f}',
    summary.requests, summary.bytes, summary.duration / 1e6, failed, latency.max / 1e6))
end
