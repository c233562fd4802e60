/* The FreeType modules the page's build registers: the game draws one
 * TrueType font, with its own hinting, in grey levels. The other drivers,
 * hinters and renderers are left out of the page's download. */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
