// The language the text is checked in: one the user chose in Affichage › Langue, or, when
// « Automatique », the one the document in front seems written in. The shell's checker then uses
// that language's dictionary only, so a French text gets French suggestions and no English ones.

const CHOICE_KEY = 'tessavin.spellLanguage';
export const AUTOMATIC = 'auto';

// How much of a document the guess reads: its start tells the language, and a huge file stays cheap.
const SAMPLE_LENGTH = 20_000;
// A guess needs this many of a language's common words, and more than any other language's.
const LEAST_EVIDENCE = 3;
// Edits are guessed again once typing pauses.
const GUESS_DELAY_MS = 800;

const LANGUAGE_NAMES = {
  fr: 'français',
  en: 'anglais',
  de: 'allemand',
  es: 'espagnol',
  it: 'italien',
  pt: 'portugais',
  nl: 'néerlandais',
  ca: 'catalan',
  br: 'breton',
  oc: 'occitan',
  eu: 'basque',
  pl: 'polonais',
  ru: 'russe',
  sv: 'suédois',
  da: 'danois',
  nb: 'norvégien',
  fi: 'finnois',
  el: 'grec',
  ro: 'roumain',
  cs: 'tchèque',
  hu: 'hongrois',
  tr: 'turc',
  uk: 'ukrainien',
  ar: 'arabe',
  he: 'hébreu',
};

// Each language's dictionary when several territories are installed.
const PREFERRED_DICTIONARIES = {
  fr: 'fr_FR',
  en: 'en_US',
  de: 'de_DE',
  es: 'es_ES',
  it: 'it_IT',
  pt: 'pt_PT',
  nl: 'nl_NL',
};

// The commonest short words of each language the guess knows; a word two languages share counts for both.
const COMMON_WORDS = {
  fr: 'le la les un une des du et est sont dans pour pas sur au aux avec ce cette qui que il elle nous vous ils ne mais ou plus par son sa ses leur été être très aussi comme tout',
  en: 'the and of to is are was were in that it for with as on be this have has from not by you they we his her at which but or will would an',
  de: 'der die das und ist sind nicht ein eine einen ich sie mit den dem des auf für sich auch es zu von im wir aber oder wie noch',
  es: 'el los las y es son en que por con una para del se no lo como más pero su sus está muy también al le',
  it: 'il lo gli le e è che di per con una sono non della delle anche come più ma questo questa nel alla si',
  pt: 'o os as e é que de do da em um uma para com não mais por se dos das mas também você ao',
  nl: 'de het een en is van dat niet ik je op te zijn met voor maar ook wat er naar bij',
};
const COMMON = Object.fromEntries(
  Object.entries(COMMON_WORDS).map(([language, words]) => [language, new Set(words.split(' '))]),
);

const collator = new Intl.Collator('fr');

/** The language of a dictionary name: "fr_CA" → "fr". */
export function languageOf(dictionary) {
  return dictionary.split(/[_-]/)[0].toLowerCase();
}

/**
 * One choice per language among the installed dictionaries, French and English first, then the
 * others by their French name: {language, label, dictionary}.
 */
export function spellingChoices(dictionaries) {
  const byLanguage = new Map();
  for (const dictionary of [...dictionaries].sort()) {
    const language = languageOf(dictionary);
    if (!language) continue;
    const kept = byLanguage.get(language);
    const preferred = PREFERRED_DICTIONARIES[language];
    // The preferred territory, else the dictionary without a territory, else the first one.
    if (!kept || dictionary === preferred || (kept !== preferred && dictionary === language))
      byLanguage.set(language, dictionary);
  }
  const rank = (language) => ['fr', 'en'].indexOf(language) >>> 0;
  return [...byLanguage]
    .map(([language, dictionary]) => ({ language, label: LANGUAGE_NAMES[language] ?? language, dictionary }))
    .sort((a, b) => rank(a.language) - rank(b.language) || collator.compare(a.label, b.label));
}

/**
 * The language `text` seems written in, among `languages` (codes such as "fr"), from its common
 * words; null without enough evidence or when two languages are as likely.
 */
export function guessLanguage(text, languages) {
  const counts = new Map(languages.filter((language) => COMMON[language]).map((language) => [language, 0]));
  if (counts.size === 0) return null;
  for (const [word] of text
    .slice(0, SAMPLE_LENGTH)
    .toLowerCase()
    .matchAll(/\p{L}+/gu)) {
    for (const [language, count] of counts) if (COMMON[language].has(word)) counts.set(language, count + 1);
  }
  const [first, second] = [...counts].sort((a, b) => b[1] - a[1]);
  if (first[1] < LEAST_EVIDENCE || (second && second[1] === first[1])) return null;
  return first[0];
}

export class SpellingLanguage {
  /**
   * `text()`: the start of the document in front; `invoke`: the shell's calls; `onError(message)`;
   * `onChanged()`: the shell checks in another dictionary now.
   */
  constructor({ storage, invoke, text, onError = () => {}, onChanged = () => {} }) {
    this.onChanged = onChanged;
    this.storage = storage;
    this.invoke = invoke;
    this.text = text;
    this.onError = onError;
    this.choices = [];
    this.choice = storage.getItem(CHOICE_KEY) ?? AUTOMATIC;
    // undefined until told: null is the shell's own languages.
    this.applied = undefined;
    this.timer = null;
  }

  /** Asks the shell which dictionaries are installed, then checks in the language due. */
  async start() {
    const dictionaries = await this.invoke('spelling_dictionaries').catch(() => []);
    this.choices = spellingChoices(Array.isArray(dictionaries) ? dictionaries : []);
    await this.apply();
  }

  /** `choice`: AUTOMATIC or a language of `choices`; kept across starts. */
  choose(choice) {
    this.choice = choice;
    this.storage.setItem(CHOICE_KEY, choice);
    return this.apply();
  }

  /** The dictionary the text is checked in now; null leaves the shell's languages. */
  dictionary() {
    const chosen = this.choices.find((each) => each.language === this.choice);
    if (chosen) return chosen.dictionary;
    const guessed = guessLanguage(
      this.text(),
      this.choices.map((each) => each.language),
    );
    return this.choices.find((each) => each.language === guessed)?.dictionary ?? null;
  }

  /** The document in front changed: guessed again once typing pauses, in « Automatique » only. */
  textChanged() {
    if (this.choices.some((each) => each.language === this.choice)) return;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.apply(), GUESS_DELAY_MS);
  }

  async apply() {
    clearTimeout(this.timer);
    const dictionary = this.dictionary();
    if (dictionary === this.applied || this.choices.length === 0) return;
    this.applied = dictionary;
    try {
      await this.invoke('set_spelling_language', { language: dictionary });
      this.onChanged();
    } catch (error) {
      this.applied = undefined;
      this.onError(error.message);
    }
  }

  /** The items of Affichage › Langue. */
  menuItems() {
    const automatic = !this.choices.some((each) => each.language === this.choice);
    return [
      { label: 'Automatique (d’après le texte)', checked: automatic, radio: true, run: () => this.choose(AUTOMATIC) },
      ...this.choices.map(({ language, label }) => ({
        label: label[0].toUpperCase() + label.slice(1),
        checked: language === this.choice,
        radio: true,
        run: () => this.choose(language),
      })),
    ];
  }
}
