// The encodings a file can be read and saved in, as the program names and
// labels them, and the question asked when the text does not fit the file's.
import { UTF8 } from '../text-format.js';

/** The regions the encodings are offered under, in this order. */
export const REGIONS = [
  'Europe de l’Ouest',
  'Europe centrale',
  'Cyrillique',
  'Grec',
  'Turc',
  'Baltique',
  'Hébreu',
  'Arabe',
  'Japonais',
  'Chinois simplifié',
  'Chinois traditionnel',
  'Coréen',
  'Thaï',
  'Vietnamien',
  'Unicode',
];

/** How the status bar names an encoding: its region first, in French, but for Unicode's forms. */
export function statusName({ label, region }) {
  return !region || region === 'Unicode' ? label : `${region} (${label})`;
}

/** The encodings of `list` grouped by region, in REGIONS' order: [{ region, encodings }]. */
export function byRegion(list) {
  const groups = new Map(REGIONS.map((region) => [region, []]));
  for (const encoding of list) {
    if (!groups.has(encoding.region)) groups.set(encoding.region, []);
    groups.get(encoding.region).push(encoding);
  }
  return [...groups]
    .filter(([, encodings]) => encodings.length > 0)
    .map(([region, encodings]) => ({ region, encodings }));
}

const folded = (text) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

/** Whether an encoding answers a filter typed by the user: its label, name or region, accents and case aside. */
export function matchesFilter({ name, label, region = '' }, filter) {
  const wanted = folded(filter.trim());
  return [name, label, region].some((text) => folded(text).includes(wanted));
}

/** The notice shown when the program found the encoding on little evidence, with the way to pick another. */
export function unsureNotice(encodingName, chooseAnother) {
  return {
    kind: 'info',
    text: `Encodage choisi\u00a0: ${encodingName}. Le texte peut être dans un autre encodage s’il s’affiche mal.`,
    actions: [{ label: 'Choisir un autre encodage…', run: chooseAnother }],
    timeout: 20000,
  };
}

export class TextEncodings {
  constructor(call) {
    this.call = call;
    // [{ name, label, region, saves }] in the order to offer them; empty until the program answered.
    this.list = [];
    // Names to what the status bar shows; labels to what the messages say.
    this.labels = new Map();
    this.shortLabels = new Map();
    this.loading = null;
  }

  /** Asks the program once; a failure is kept for the next call to try again. */
  load() {
    this.loading ??= this.call('text_encodings').then(
      (list) => {
        this.list = list;
        this.labels = new Map(list.map((encoding) => [encoding.name, statusName(encoding)]));
        this.shortLabels = new Map(list.map(({ name, label }) => [name, label]));
        return list;
      },
      (error) => {
        this.loading = null;
        throw error;
      },
    );
    return this.loading;
  }

  labelOf(name) {
    return this.shortLabels.get(name) ?? name;
  }

  /** The status bar's name of an encoding. */
  statusNameOf(name) {
    return this.labels.get(name) ?? name;
  }
}

/** How a character is named to the user: itself, or its code when it would not be seen. */
export function characterShown(character, codePoint) {
  const code = `U+${codePoint.toString(16).toUpperCase().padStart(4, '0')}`;
  return /^[\p{L}\p{N}\p{P}\p{S}]+$/u.test(character) ? `«\u00a0${character}\u00a0»` : code;
}

/** The question asked when `save_text_file` answered `unencodable`: nothing was written. */
export function unencodableQuestion({ character, codePoint, line }, encodingLabel) {
  return {
    title: 'Caractère impossible à enregistrer',
    message:
      `Le caractère ${characterShown(character, codePoint)} (ligne ${line}) n’existe pas en ${encodingLabel}. ` +
      `Rien n’a été enregistré. En UTF-8, tout le texte est gardé, mais le fichier change d’encodage.`,
    choices: [
      { label: `Enregistrer en ${UTF8}`, value: 'utf8', primary: true },
      { label: 'Annuler', value: 'cancel' },
    ],
    cancelValue: 'cancel',
  };
}

/** The question asked before a modified document is read again from its file in another encoding. */
export function reopenQuestion(name, encodingLabel) {
  return {
    title: 'Rouvrir avec un autre encodage',
    message: `Rouvrir «\u00a0${name}\u00a0» en ${encodingLabel}\u202f? Vos modifications non enregistrées seront perdues.`,
    choices: [
      { label: 'Rouvrir', value: 'reopen' },
      { label: 'Annuler', value: 'cancel', primary: true },
    ],
    cancelValue: 'cancel',
  };
}
