// A stand-in for the program's answer to which windows are open: those named here, and any
// window that holds its name afterwards.
export function openWindows(...ids) {
  const open = new Set(ids);
  return {
    open,
    hold: async (id) => void open.add(id),
    which: async (asked) => new Set(asked.filter((id) => open.has(id))),
  };
}
