// Drafts left by windows that are gone belong to no one until a window takes them: the tabs of
// a session brought back, or a draft the user restores or deletes from the offer. Every window
// may offer them, so each is taken in one transaction first (the store's `claim`), and only the
// window that got it shows or deletes it: the same draft never comes back in two windows. A
// window that took a draft and ended before forgetting it lets go of it with its lock.
import { windowOfDraft } from '../session/open-windows.js';

export class DraftClaims {
  constructor({ store, windowId, windows }) {
    this.store = store;
    this.windowId = windowId;
    this.windows = windows;
  }

  /**
   * Takes `draft` (a record as listed) for this window: answers its record as stored now, or null
   * when it is gone, or another window that is open wrote or took it.
   */
  async take(draft) {
    const holder = draft.heldBy ?? null;
    const others = [windowOfDraft(draft.id), holder].filter((id) => id !== null && id !== this.windowId);
    const open = await this.windows.which(others);
    if (others.some((id) => open.has(id))) return null;
    return this.store.claim(draft.id, this.windowId, holder);
  }
}

/** Where no other window can take a draft (the page alone, and tests of one window): each one is taken as listed. */
export const everyDraftIsOurs = { take: async (draft) => draft };

/**
 * Whether a draft is another window's to offer: written by a window gone, and not taken since by
 * a window open (this one included: what it took is in its tabs). `open`: the ids of the open
 * windows among those the drafts name (`windowsOfDrafts`).
 */
export function leftOver(draft, open, windowId) {
  return windowsOf(draft).every((id) => id !== windowId && !open.has(id));
}

/** The windows a draft names: the one that wrote it, and the one that took it, if any. */
function windowsOf(draft) {
  return draft.heldBy ? [windowOfDraft(draft.id), draft.heldBy] : [windowOfDraft(draft.id)];
}

/** Every window the drafts name, to ask which are open. */
export function windowsOfDrafts(drafts) {
  return drafts.flatMap(windowsOf);
}
