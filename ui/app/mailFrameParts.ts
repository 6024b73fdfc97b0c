// The mail page's parts a start without an account never shows, in a file of their own.
export { MailViews } from '../views/MailViews';
export { BoxWindow } from '../organise/boxes/BoxWindow';
export { LetterSheet } from '../letter/LetterSheet';
export { LetterPanels } from '../letter/LetterPanels';
export { startShadowSprites } from '../theme/shadowSprites';
