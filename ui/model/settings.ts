// Every preference of the user. It travels inside the mailbox, so loading the
// mailbox is the only place where stored settings meet the defaults.

type Colour = string;

/** A holiday the user declares: id "hol-" and the creation time in base 36. */
export interface ManualHoliday {
  id: string;
  date: string;
  name: string;
  countryCode: string;
}

/** Colour overrides; a missing or null entry means the factory colour. */
export interface PaletteOverrides {
  chrome?: (Colour | null)[];
  accounts?: (Colour | null)[];
  boxes?: (Colour | null)[];
  house?: Partial<Record<'wax' | 'brass' | 'airmail' | 'calendar', Colour>>;
}

export type ImportanceColours = Partial<Record<'low' | 'normal' | 'high' | 'urgent', string>>;

export interface Settings {
  theme: 'dark' | 'light';
  language: 'es' | 'en';
  dateFormat: 'locale' | 'dmy' | 'mdy' | 'iso' | 'dot';
  boxTint: boolean;
  density: 'comoda' | 'compacta';
  contrast: 'normal' | 'alto';
  scale: 'day' | 'week' | 'month';
  view: 'desk' | 'timeline' | 'board';
  groupBy: 'none' | 'bundle';
  showTracking: boolean;
  scanAttachments: boolean;
  scanApiUrl: string;
  ambientSound: boolean;
  workWeekOnly: boolean;
  chromeColor: string;
  envelopeSize: 'auto' | 'sm' | 'wide' | 'tall' | 'lg';
  envelopePaper: 'auto' | 'blanco' | 'crema' | 'kraft' | 'canela' | 'aviador';
  envelopeAging: boolean;
  envelopeAgingDays: number;
  openDelay: number;
  pileThreads: boolean;
  stripMode: 'behind' | 'separated' | 'hidden';
  composeMode: 'dock' | 'window';
  draftCloseMode: 'ask' | 'auto';
  letterMode: 'sheet' | 'window';
  keepLetterWindowSize: boolean;
  letterWindowSize: { width: number; height: number } | null;
  closeBehavior: 'tray' | 'quit';
  activeAccountId: string;
  chromeFollowsAccount: boolean;
  trashAutoPurgeDays: number;
  notifyArrivals: boolean;
  doNotDisturb: boolean;
  notifyStyle: 'system' | 'envelope' | 'mailbox' | 'ball' | 'folded' | 'stamp' | 'minimal';
  notifyPlacement: 'bottom-right' | 'bottom-left' | 'top-right' | 'top-left';
  notifyScale: 'sm' | 'md' | 'lg';
  notifyPaper: string;
  notifyWax: string;
  notifyMailbox: 'brass' | 'grey';
  notifyDuration: number;
  notifySound: 'off' | 'paper' | 'chime' | 'knock';
  notifyVolume: number;
  notifyStack: number;
  notifyPreview: boolean;
  notifyQuietFullscreen: boolean;
  notifyResume: 'summary' | 'resume' | 'drop';
  calendarLeadMinutes: number;
  calendarUseNotifyStyle: boolean;
  calendarNotifySurface: 'window' | 'system';
  calendarNoticeArt: 'event' | 'none' | 'table' | 'call';
  calendarSound: string;
  calendarStyle: 'clasico' | 'papel' | 'tinta';
  calendarWeekStart: number;
  calendarWeekendTint: boolean;
  calendarWeekendColor: Colour;
  calendarSaturdayTint: boolean;
  calendarSaturdayColor: Colour;
  calendarSundayTint: boolean;
  calendarSundayColor: Colour;
  calendarIconSize: 'sm' | 'md' | 'lg';
  calendarHolidayTint: boolean;
  calendarHolidayMark: 'tinta' | 'punto';
  calendarHolidayColor: Colour;
  calendarCountry: string;
  calendarExtraCountries: string[];
  calendarManualHolidays: ManualHoliday[];
  calendarHolidayNames: boolean;
  calendarHolidayCountryFilter: string;
  calendarIconFolder: string;
  calendarEventIcons: boolean;
  calendarHolidayIcons: boolean;
  calendarHolidayIconMap: Record<string, string>;
  weatherEnabled: boolean;
  weatherCountry: string;
  weatherPlace: string;
  weatherUnit: 'c' | 'f';
  weatherShow: 'both' | 'icon' | 'temp';
  weatherDetails: boolean;
  tourEnabled: boolean;
  tourDone: string[];
  welcomeSeen: boolean;
  updateAutoCheck: boolean;
  updateBackupFirst: boolean;
  // Absent until the user sets them.
  defaultSignatureId?: string;
  palette?: PaletteOverrides;
  calendarImportanceColors?: ImportanceColours;
  calendarManualYear?: number;
}

/** The 83 defaults, in the order the settings screens and the file list them. */
export const defaultSettings: Readonly<Settings> = Object.freeze({
  theme: 'dark',
  language: 'es',
  dateFormat: 'locale',
  boxTint: true,
  density: 'comoda',
  contrast: 'normal',
  scale: 'day',
  view: 'desk',
  groupBy: 'none',
  showTracking: true,
  scanAttachments: false,
  scanApiUrl: '',
  ambientSound: false,
  workWeekOnly: false,
  chromeColor: '',
  envelopeSize: 'auto',
  envelopePaper: 'auto',
  envelopeAging: false,
  envelopeAgingDays: 7,
  openDelay: 220,
  pileThreads: true,
  stripMode: 'behind',
  composeMode: 'dock',
  draftCloseMode: 'ask',
  letterMode: 'sheet',
  keepLetterWindowSize: false,
  letterWindowSize: null,
  closeBehavior: 'tray',
  activeAccountId: '',
  chromeFollowsAccount: false,
  trashAutoPurgeDays: 0,
  notifyArrivals: false,
  doNotDisturb: false,
  notifyStyle: 'system',
  notifyPlacement: 'bottom-right',
  notifyScale: 'md',
  notifyPaper: 'auto',
  notifyWax: '',
  notifyMailbox: 'brass',
  notifyDuration: 5,
  notifySound: 'off',
  notifyVolume: 0.6,
  notifyStack: 3,
  notifyPreview: true,
  notifyQuietFullscreen: true,
  notifyResume: 'summary',
  calendarLeadMinutes: 10,
  calendarUseNotifyStyle: true,
  calendarNotifySurface: 'window',
  calendarNoticeArt: 'event',
  calendarSound: 'general',
  calendarStyle: 'clasico',
  calendarWeekStart: 1,
  calendarWeekendTint: false,
  calendarWeekendColor: '#c2703a',
  calendarSaturdayTint: false,
  calendarSaturdayColor: '#b8862b',
  calendarSundayTint: false,
  calendarSundayColor: '#c2703a',
  calendarIconSize: 'md',
  calendarHolidayTint: true,
  calendarHolidayMark: 'tinta',
  calendarHolidayColor: '#b23a48',
  calendarCountry: '',
  calendarExtraCountries: Object.freeze([]) as unknown as Settings['calendarExtraCountries'],
  calendarManualHolidays: Object.freeze([]) as unknown as Settings['calendarManualHolidays'],
  calendarHolidayNames: false,
  calendarHolidayCountryFilter: '',
  calendarIconFolder: '',
  calendarEventIcons: false,
  calendarHolidayIcons: false,
  calendarHolidayIconMap: Object.freeze({}) as Settings['calendarHolidayIconMap'],
  weatherEnabled: false,
  weatherCountry: '',
  weatherPlace: '',
  weatherUnit: 'c',
  weatherShow: 'both',
  weatherDetails: true,
  tourEnabled: true,
  tourDone: Object.freeze([]) as unknown as Settings['tourDone'],
  welcomeSeen: false,
  updateAutoCheck: true,
  updateBackupFirst: true,
});

const settingsKeys = Object.keys(defaultSettings);

function isComplete(stored: unknown): stored is Settings {
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return false;
  for (const key of settingsKeys) if (!(key in stored)) return false;
  return true;
}

/**
 * Stored settings over the defaults, key by key and shallowly: a stored value
 * wins whatever it is (null too), object values are taken whole, and keys that
 * are not among the defaults are kept so that a later version's keys survive.
 */
export function mergeSettings(stored: unknown): Settings {
  // Settings that already hold every key are what merging would copy: kept as they are, a mailbox
  // normalised again (a page of older mail) keeps its settings, and what watches them is not drawn again.
  if (isComplete(stored)) return stored;
  const merged: Record<string, unknown> = { ...defaultSettings };
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
    for (const [key, value] of Object.entries(stored as Record<string, unknown>)) merged[key] = value;
  }
  return merged as unknown as Settings;
}

const importanceFallback = { low: '#7c8798', normal: '#1f9e8f', high: '#b8862b', urgent: '#c7362f' } as const;

/** The colour of an event importance; anything but "#" and 3 to 8 hex digits falls back. */
export function importanceColor(settings: Settings, importance: keyof typeof importanceFallback): string {
  const chosen = settings.calendarImportanceColors?.[importance];
  return typeof chosen === 'string' && /^#[0-9a-fA-F]{3,8}$/.test(chosen) ? chosen : importanceFallback[importance];
}
