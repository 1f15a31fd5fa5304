// Turns this document's native call function into invoke(name, args) → Promise.
// The shell judges every call by the document that made it; this script only carries it.
(native) => {
  // Taken now, before the page's own scripts could replace them. Below, nothing reaches a
  // method, iterator, setter or prototype member that the page can change afterwards.
  const stringify = JSON.stringify;
  const PromiseOf = Promise;
  const StringOf = String;
  const isArray = Array.isArray;
  const ownKeys = Object.keys;
  const defineProperty = Object.defineProperty;
  const isWellFormed = Function.prototype.call.bind(String.prototype.isWellFormed);
  const decodeWith = Function.prototype.call.bind(TextDecoder.prototype.decode);

  // The long texts of a reply (a file's text) arrive as the shell's UTF-8 bytes and become
  // strings here: the engine's decoder keeps a text that fits in Latin-1 at one byte a
  // character, where a string made from UTF-8 by the extension takes two as soon as one
  // character is not ASCII. A byte order mark is part of the text.
  const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
  const text = (bytes) => decodeWith(utf8, bytes);

  // Long text members (a whole file to write) travel as raw text beside the JSON,
  // so that neither side escapes or parses them.
  const kRawTextLength = 65536;

  const put = (target, key, value) => defineProperty(target, key, {
    __proto__: null, value, writable: true, enumerable: true, configurable: true,
  });

  const split = (args) => {
    const raw = { __proto__: null, keys: [], texts: [], lengths: [] };
    if (typeof args !== 'object' || args === null || isArray(args)) {
      return { __proto__: null, json: stringify(args), raw };
    }
    // No prototype: an inherited toJSON cannot stand in for the arguments.
    const rest = { __proto__: null };
    const keys = ownKeys(args);
    for (let index = 0, count = 0; index < keys.length; index += 1) {
      const key = keys[index];
      const value = args[key];
      // Text that is not valid Unicode stays in the JSON, whose reader rejects it clearly.
      if (typeof value === 'string' && value.length >= kRawTextLength && isWellFormed(value)) {
        put(raw.keys, count, key);
        put(raw.texts, count, value);
        // The extension checks that the text it hands over is this long.
        put(raw.lengths, count, value.length);
        count += 1;
      } else {
        put(rest, key, value);
      }
    }
    return { __proto__: null, json: stringify(rest), raw };
  };

  return function invoke(name, args) {
    return new PromiseOf((resolve, reject) => {
      try {
        const call = split(args === undefined || args === null ? {} : args);
        native(StringOf(name), call.json === undefined ? 'null' : call.json, call.raw.keys,
               call.raw.texts, call.raw.lengths, resolve, reject, text);
      } catch (error) {
        reject(StringOf(error));
      }
    });
  };
}
