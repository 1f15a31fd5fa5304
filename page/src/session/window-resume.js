// The page loaded again after its web process died (a crash, an out-of-memory kill): the program
// still holds the window's lock and names the window to the new page (`resume_window`), which
// takes up that window's own session record and drafts instead of starting as a new window.
// Every draft of the window comes back, also one the record does not name yet (a tab opened
// or restored just before the end). A file that was in front at two ends of the editor in a row,
// within a minute, is not opened again: its draft, if any, is kept and offered instead.
import { windowOfDraft } from './open-windows.js';

/** Within this many ends of the web process in a minute (this one included), a loop is suspected. */
export const CRASHES_IN_A_ROW = 2;

/** The tab number a draft id `${window}.${tab}` ends with, or 0. */
function tabNumberOf(id) {
  const number = Number(id.slice(id.indexOf('.') + 1));
  return Number.isSafeInteger(number) && number > 0 ? number : 0;
}

/**
 * What a resumed window brings back, from the record it wrote (null if none) and its drafts:
 * `record` the tabs to show (the suspect left out, the drafts the record does not name added,
 * but those of files left out before: `leftOut`, their ids),
 * `skipped` the tab left out ({ path, name, draft }) or null, and `firstTabId` the first tab number
 * no draft of the window uses (the new tabs' drafts must not take the old ones' names).
 * `suspect` is the path the window had in front when the editor ended the time before, when that
 * was within the last minute (else null).
 */
export function resumePlan({ windowId, record, drafts, suspect, leftOut = new Set() }) {
  const own = drafts.filter((draft) => windowOfDraft(draft.id) === windowId);
  const firstTabId =
    1 +
    Math.max(
      0,
      ...own.map((draft) => tabNumberOf(draft.id)),
      ...(record?.tabs ?? []).map((tab) => tabNumberOf(tab.draft ?? '')),
    );
  const tabs = [...(record?.tabs ?? [])];
  let active = record?.active ?? 0;
  const named = new Set([...tabs.map((tab) => tab.draft), ...leftOut]);
  // A draft left behind by a tab that holds the same file now (its old record was not
  // forgotten) is older than that tab's own.
  const files = new Set(tabs.map((tab) => tab.path).filter((path) => path !== null));
  const extra = (draft) => !named.has(draft.id) && !(draft.path && files.has(draft.path));
  for (const draft of own.filter(extra).sort((a, b) => a.updatedAt - b.updatedAt)) {
    tabs.push({ path: draft.path ?? null, name: draft.name, draft: draft.id, modified: true });
  }
  const front = tabs[active];
  let skipped = null;
  if (front && front.path !== null && front.path === suspect) {
    skipped = front;
    tabs.splice(active, 1);
    active = Math.max(0, active - 1);
  }
  return { record: { id: windowId, tabs, active }, skipped, firstTabId };
}

/** The file in front of `record` when the editor ended: what may have ended it. */
export function frontPath(record) {
  return record?.tabs[record.active]?.path ?? null;
}

/**
 * Remembers, per window, the file that was in front when the editor ended last, so that the next
 * page knows whether the same file ended it twice in a row, and the drafts of the files left out
 * for that, which no later end brings back by itself (they are offered). In the page's
 * localStorage, which outlives the web process (the network process keeps it).
 */
export class CrashSuspects {
  constructor(storage = globalThis.localStorage) {
    this.storage = storage;
  }

  key(windowId) {
    return `tessavin.crash-suspect.${windowId}`;
  }

  leftOutKey(windowId) {
    return `tessavin.crash-left-out.${windowId}`;
  }

  /** The ids of the drafts of files left out. */
  leftOut(windowId) {
    try {
      return new Set(JSON.parse(this.storage?.getItem(this.leftOutKey(windowId)) ?? '[]'));
    } catch {
      return new Set();
    }
  }

  /** The file whose draft is `draftId` was left out. */
  leave(windowId, draftId) {
    this.storage?.setItem(this.leftOutKey(windowId), JSON.stringify([...this.leftOut(windowId), draftId]));
  }

  /** The file in front at the end before this one, if that was within a minute (`crashes` counts the ends of the last minute). */
  previous(windowId, crashes) {
    if (crashes < CRASHES_IN_A_ROW) return null;
    return this.storage?.getItem(this.key(windowId)) ?? null;
  }

  /** `path` was in front when the editor ended (null: nothing to suspect). */
  remember(windowId, path) {
    if (path === null) this.storage?.removeItem(this.key(windowId));
    else this.storage?.setItem(this.key(windowId), path);
  }

  /** The window closes: nothing more to suspect or leave out. */
  forget(windowId) {
    this.storage?.removeItem(this.key(windowId));
    this.storage?.removeItem(this.leftOutKey(windowId));
  }
}

/**
 * Reads what the window left in `store` and decides what comes back (see resumePlan), the draft
 * of a tab left out beside it; remembers the file in front for the next end of the editor.
 */
export async function planResume({ store, windowId, crashes, suspects = new CrashSuspects() }) {
  const [{ windows }, { drafts }] = await Promise.all([store.listWindows(), store.list()]);
  const record = windows.find((each) => each.id === windowId) ?? null;
  const plan = resumePlan({
    windowId,
    record,
    drafts,
    suspect: suspects.previous(windowId, crashes),
    leftOut: suspects.leftOut(windowId),
  });
  suspects.remember(windowId, plan.skipped ? null : frontPath(record));
  if (plan.skipped?.draft) suspects.leave(windowId, plan.skipped.draft);
  const skippedDraft = plan.skipped ? (drafts.find((draft) => draft.id === plan.skipped.draft) ?? null) : null;
  return { ...plan, skippedDraft };
}
