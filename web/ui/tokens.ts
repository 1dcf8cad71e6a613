// Design tokens: palettes (dark, light, OLED), Inter Tight type scale, spacing, radii, shadows,
// motion and scrim.

export const brand = {
  coral: '#D97757',
  terracotta: '#C15F3C',
  nearBlack: '#1A1A1C',
  nearWhite: '#FCFCFC',
  ivory: '#F4EFE7',
  oatmeal: '#ECC5A2',
  linen: '#BEAB9A',
  onCoral: '#FFFFFF',
  coralTint10: '#D9775719',
  coralTint15: '#D9775726',
  coralTint20: '#D9775733',
} as const;

export const semantic = {
  success: '#22c55e',
  warning: '#f59e0b',
  error: '#ef4444',
  info: '#3b82f6',
  favorite: '#f59e0b',
} as const;

export const product = { vorn: '#C15F3C', plorn: '#D4A87A', ulvo: '#A8937E' } as const;

export interface Palette {
  brand: typeof brand;
  semantic: typeof semantic;
  product: typeof product;
  bg: { nav: string; page: string; surface: string; elevated: string };
  text: { primary: string; body: string; helper: string; section: string; disabled: string };
  border: { default: string; input: string };
  switch: { trackOff: string; trackOn: string; thumbOff: string; thumbOn: string };
  primary: { bg: string; fg: string };
}

const shared = { brand, semantic, product };

export const darkColors: Palette = {
  ...shared,
  bg: { nav: '#1A1E26', page: '#21262E', surface: '#282E36', elevated: '#30363F' },
  text: { primary: '#F0EFED', body: '#C5C2BC', helper: '#A3A099', section: '#9E9B92', disabled: '#8E8B85' },
  border: { default: '#383F48', input: '#4F565F' },
  switch: { trackOff: '#4F565F', trackOn: brand.coral, thumbOff: '#F0EFED', thumbOn: '#FFFFFF' },
  primary: { bg: '#F0EFED', fg: brand.nearBlack },
};

export const lightColors: Palette = {
  ...shared,
  bg: { nav: '#FFFFFF', page: '#F5F1EC', surface: '#FFFFFF', elevated: '#EDE8E1' },
  text: { primary: '#1C1814', body: '#3B3733', helper: '#706D67', section: '#6E6B65', disabled: '#B5B1AB' },
  border: { default: '#DED9D2', input: '#C9C4BD' },
  switch: { trackOff: '#C9C4BD', trackOn: brand.coral, thumbOff: '#FFFFFF', thumbOn: '#FFFFFF' },
  primary: { bg: brand.nearBlack, fg: '#FCFCFC' },
};

export const oledColors: Palette = {
  ...shared,
  bg: { nav: '#000000', page: '#000000', surface: '#0A0A0A', elevated: '#161616' },
  text: { primary: '#F0EFED', body: '#C5C2BC', helper: '#A3A099', section: '#9E9B92', disabled: '#8E8B85' },
  border: { default: '#1E1E1E', input: '#2E2E2E' },
  switch: { trackOff: '#2E2E2E', trackOn: brand.coral, thumbOff: '#F0EFED', thumbOn: '#FFFFFF' },
  primary: { bg: '#F0EFED', fg: brand.nearBlack },
};

export const colors = darkColors;

export const typography = {
  family: {
    thin: 'InterTight_300Light',
    regular: 'InterTight_400Regular',
    medium: 'InterTight_500Medium',
    semibold: 'InterTight_600SemiBold',
    bold: 'InterTight_700Bold',
  },
  size: { xs: 11, sm: 13, base: 15, lg: 17, xl: 20, '2xl': 24, '3xl': 28, '4xl': 32 },
} as const;

export const spacing = { xs: 4, sm: 8, md: 12, lg: 16, xl: 20, '2xl': 24, '3xl': 32, '4xl': 48 } as const;
export const radius = { sm: 6, md: 8, lg: 12, xl: 16, full: 9999 } as const;

export const shadow = {
  sm: { shadowColor: '#000', shadowOffset: { width: 0, height: 1 }, shadowOpacity: 0.1, shadowRadius: 2, elevation: 1 },
  md: { shadowColor: '#000', shadowOffset: { width: 0, height: 2 }, shadowOpacity: 0.18, shadowRadius: 6, elevation: 3 },
  lg: { shadowColor: '#000', shadowOffset: { width: 0, height: 6 }, shadowOpacity: 0.25, shadowRadius: 14, elevation: 8 },
} as const;

export const motion = { fast: 150, normal: 250, slow: 400 } as const;
export const scrim = { modal: 0.55, fullscreen: 0.92 } as const;

export const theme = { colors: darkColors, typography, spacing, radius, shadow, motion, scrim };
export type Theme = typeof theme;
