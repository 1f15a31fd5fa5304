// Calls into the native program through the object it gives every page.

export const NO_SHELL_MESSAGE =
  'Cette page fonctionne dans l’application Tessavin Notepad\u00a0: ouvrir et enregistrer des fichiers n’est pas possible ici.';

/** The text of a rejection, whatever shape it came in. */
export function messageOf(reason) {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason.message === 'string') return reason.message;
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}

export class ShellError extends Error {}

export function hasShell(global = globalThis) {
  return typeof global.__TESSAVIN__?.core?.invoke === 'function';
}

/** Invokes a command; rejects with a ShellError that carries the command's own text. */
export async function invoke(name, args = {}, global = globalThis) {
  if (!hasShell(global)) throw new ShellError(NO_SHELL_MESSAGE);
  try {
    return await global.__TESSAVIN__.core.invoke(name, args);
  } catch (reason) {
    throw new ShellError(messageOf(reason));
  }
}
