// Whole numbers written the French way (« 10 001 », a narrow no-break space between the groups),
// by one formatter: building one at each call (what `toLocaleString` does) costs more than the text.
const whole = new Intl.NumberFormat('fr-FR');

export const frenchNumber = (number) => whole.format(number);
