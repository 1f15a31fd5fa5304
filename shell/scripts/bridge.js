// Turns this frame's native call function into invoke(name, args) → Promise.
// The shell judges every call by the frame that made it; this script only carries it.
(native) => {
  // Taken now, before the page's own scripts could replace them.
  const stringify = JSON.stringify;
  const PromiseOf = Promise;
  const StringOf = String;
  const isArray = Array.isArray;
  const ownKeys = Object.keys;
  const isWellFormed = String.prototype.isWellFormed;

  // Long text members (a whole file to write) travel as raw text beside the JSON,
  // so that neither side escapes or parses them.
  const kRawTextLength = 65536;

  const split = (args) => {
    const rawKeys = [];
    const rawTexts = [];
    if (typeof args !== 'object' || args === null || isArray(args)) {
      return [stringify(args), rawKeys, rawTexts];
    }
    const rest = {};
    for (const key of ownKeys(args)) {
      const value = args[key];
      // Text that is not valid Unicode stays in the JSON, whose reader rejects it clearly.
      if (typeof value === 'string' && value.length >= kRawTextLength &&
          isWellFormed.call(value)) {
        rawKeys[rawKeys.length] = key;
        rawTexts[rawTexts.length] = value;
      } else {
        rest[key] = value;
      }
    }
    return [stringify(rest), rawKeys, rawTexts];
  };

  return function invoke(name, args) {
    return new PromiseOf((resolve, reject) => {
      try {
        const [json, rawKeys, rawTexts] = split(args === undefined || args === null ? {} : args);
        native(StringOf(name), json === undefined ? 'null' : json, rawKeys, rawTexts, resolve,
               reject);
      } catch (error) {
        reject(StringOf(error));
      }
    });
  };
}
