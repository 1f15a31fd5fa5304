// Turns this frame's native call function into invoke(name, args) → Promise.
// The shell judges every call by the frame that made it; this script only carries it.
(native) => {
  // Taken now, before the page's own scripts could replace them.
  const stringify = JSON.stringify;
  const PromiseOf = Promise;
  const StringOf = String;

  return function invoke(name, args) {
    return new PromiseOf((resolve, reject) => {
      try {
        const json = stringify(args === undefined || args === null ? {} : args);
        native(StringOf(name), json === undefined ? 'null' : json, resolve, reject);
      } catch (error) {
        reject(StringOf(error));
      }
    });
  };
}
